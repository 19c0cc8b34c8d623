# Fixes to Debian's JUCE 7.0.5 that the product needs. The installed modules are never edited: a
# patched module is copied into the build folder at configure time and the module's target then
# compiles that copy. Each patch under juce-patches/ says at its top what it fixes and why.
#
#   juce-7.0.5-linux-idle-vblank.patch   juce_gui_basics: an idle window on Linux stops waking the
#                                        process at the display rate (the idle editor's CPU cost)
#   juce-7.0.5-mingw-stb-image-codecs.patch
#                                        juce_graphics, MinGW build only: PNG and JPEG through stb,
#                                        as Debian has no libpng or libjpeg for Windows

function(tarnwick_patch_juce_module module patch_file)
    get_target_property(installed_root ${module} INTERFACE_JUCE_MODULE_PATH)
    set(copy_root "${CMAKE_BINARY_DIR}/juce-patched")
    set(copy "${copy_root}/${module}")
    set(patch_path "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches/${patch_file}")

    # Copied and patched again only when the patch changes (or the copy is missing).
    file(SHA256 "${patch_path}" patch_hash)
    set(stamp "${copy}/.tarnwick-patch-${patch_file}")
    set(current "")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" current)
    endif()
    if(NOT current STREQUAL patch_hash)
        find_program(TARNWICK_PATCH_EXECUTABLE patch REQUIRED)
        file(REMOVE_RECURSE "${copy}")
        file(COPY "${installed_root}/${module}" DESTINATION "${copy_root}")
        # --binary: the JUCE sources have CRLF line ends, which the patch keeps.
        execute_process(COMMAND "${TARNWICK_PATCH_EXECUTABLE}" --binary --forward --batch -p1 -d "${copy_root}" -i "${patch_path}"
                        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            file(REMOVE_RECURSE "${copy}")
            message(FATAL_ERROR "JUCE patch ${patch_file} does not apply to ${installed_root}/${module}:\n${output}")
        endif()
        file(WRITE "${stamp}" "${patch_hash}")
    endif()

    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${installed_root}/${module}/" "${copy}/")
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "${sources}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_path}")
endfunction()

tarnwick_patch_juce_module(juce_gui_basics juce-7.0.5-linux-idle-vblank.patch)
if(MINGW)
    tarnwick_patch_juce_module(juce_graphics juce-7.0.5-mingw-stb-image-codecs.patch)
endif()
