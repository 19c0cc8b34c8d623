# Debian's JUCE 7.0.5 for the MinGW cross-build: its CMake support, its modules and its native
# juceaide, found outside the MinGW sysroot that the toolchain file confines the search to.
# JucePatches then patches copies of the modules that do not build for Windows as they are.
set(JUCE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5" CACHE PATH "Debian's JUCE CMake package")
find_package(JUCE 7.0.5 CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# Debian's modules link the system zlib, here the MinGW build of it (libz-mingw-w64-dev, taken
# statically), and, through the juce_graphics patch, stb's header-only image codecs (libstb-dev)
# in place of libpng and libjpeg, of which Debian has no Windows build.
set(TARNWICK_STB_INCLUDE_DIR "/usr/include/stb" CACHE PATH "stb_image.h and stb_image_write.h (libstb-dev)")
if(NOT EXISTS "${TARNWICK_STB_INCLUDE_DIR}/stb_image_write.h" OR NOT EXISTS "${CMAKE_FIND_ROOT_PATH}/lib/libz.a")
    message(FATAL_ERROR "libstb-dev or libz-mingw-w64-dev is missing: scripts/setup-debian --windows")
endif()
target_compile_definitions(juce_graphics INTERFACE JUCE_USE_STB_IMAGE_CODECS=1)
target_include_directories(juce_graphics INTERFACE "${TARNWICK_STB_INCLUDE_DIR}")
target_link_libraries(juce_core INTERFACE z)
