# JUCE for the MinGW cross-build: Debian's JUCE 7.0.5 CMake support and its native juceaide, but the
# modules come from a copy of Debian's with the patches in patches/juce-7.0.5/ applied, because
# 7.0.5 does not build with MinGW as it is (each patch file says why). The copy is refreshed when
# a patch changes; the Linux build keeps using Debian's modules untouched.
set(TARNWICK_JUCE_CMAKE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5" CACHE PATH "Debian's JUCE CMake support")
set(TARNWICK_JUCE_MODULES_SOURCE "/usr/share/juce/modules" CACHE PATH "Debian's JUCE modules")
set(TARNWICK_JUCEAIDE "/usr/lib/x86_64-linux-gnu/juce/juceaide" CACHE FILEPATH "native juceaide for code generation")
foreach(required IN ITEMS "${TARNWICK_JUCE_CMAKE_DIR}/JUCEUtils.cmake" "${TARNWICK_JUCE_MODULES_SOURCE}/juce_core" "${TARNWICK_JUCEAIDE}")
    if(NOT EXISTS "${required}")
        message(FATAL_ERROR "${required} is missing: install juce-modules-source and juce-tools (scripts/setup-debian)")
    endif()
endforeach()

file(GLOB tarnwick_juce_patches "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5/*.patch")
list(SORT tarnwick_juce_patches)
set(tarnwick_patch_digest "")
foreach(p IN LISTS tarnwick_juce_patches)
    file(SHA256 "${p}" h)
    string(APPEND tarnwick_patch_digest "${h}")
endforeach()
string(SHA256 tarnwick_patch_digest "${TARNWICK_JUCE_MODULES_SOURCE}${tarnwick_patch_digest}")

set(tarnwick_juce_copy "${CMAKE_BINARY_DIR}/juce-7.0.5-mingw")
set(tarnwick_juce_stamp "${tarnwick_juce_copy}/.patched")
set(tarnwick_stamp_text "")
if(EXISTS "${tarnwick_juce_stamp}")
    file(READ "${tarnwick_juce_stamp}" tarnwick_stamp_text)
endif()
if(NOT tarnwick_stamp_text STREQUAL tarnwick_patch_digest)
    file(REMOVE_RECURSE "${tarnwick_juce_copy}")
    file(COPY "${TARNWICK_JUCE_MODULES_SOURCE}/" DESTINATION "${tarnwick_juce_copy}/modules")
    foreach(p IN LISTS tarnwick_juce_patches)
        execute_process(COMMAND patch -p1 --forward --batch -i "${p}"
                        WORKING_DIRECTORY "${tarnwick_juce_copy}/modules"
                        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "JUCE patch ${p} does not apply:\n${out}")
        endif()
        message(STATUS "JUCE for MinGW: applied ${p}")
    endforeach()
    file(WRITE "${tarnwick_juce_stamp}" "${tarnwick_patch_digest}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tarnwick_juce_patches})

# What Debian's JUCEConfig.cmake does, pointed at the patched copy.
if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${TARNWICK_JUCEAIDE}")
endif()
set(JUCE_MODULES_DIR "${tarnwick_juce_copy}/modules" CACHE INTERNAL "The path to JUCE modules")
include("${TARNWICK_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake")
include("${TARNWICK_JUCE_CMAKE_DIR}/JUCEUtils.cmake")
foreach(m IN ITEMS juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_plugin_client
                   juce_audio_processors juce_audio_utils juce_core juce_data_structures juce_dsp
                   juce_events juce_graphics juce_gui_basics juce_gui_extra)
    juce_add_module("${JUCE_MODULES_DIR}/${m}" ALIAS_NAMESPACE juce)
endforeach()

# Debian's modules use the system zlib (libz-mingw-w64-dev, linked statically) and, through the
# patch above, stb's header-only image codecs (libstb-dev) in place of libpng and libjpeg.
set(TARNWICK_STB_INCLUDE_DIR "/usr/include/stb" CACHE PATH "stb_image.h and stb_image_write.h (libstb-dev)")
if(NOT EXISTS "${TARNWICK_STB_INCLUDE_DIR}/stb_image.h" OR NOT EXISTS "${CMAKE_FIND_ROOT_PATH}/lib/libz.a")
    message(FATAL_ERROR "libstb-dev or libz-mingw-w64-dev is missing (scripts/setup-debian --windows)")
endif()
target_compile_definitions(juce_graphics INTERFACE JUCE_USE_STB_IMAGE_CODECS=1)
target_include_directories(juce_graphics INTERFACE "${TARNWICK_STB_INCLUDE_DIR}")
target_link_libraries(juce_core INTERFACE z)
