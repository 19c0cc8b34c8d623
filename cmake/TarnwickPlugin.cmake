# The plug-in: one shared-code target (Tarnwick) holding core/, editor/ and widgets/,
# wrapped as VST3, LV2 and Standalone. Tests, tools and benchmarks link the same target
# through tarnwick_use_shared_code() so that they test exactly what ships.

set(TARNWICK_LV2_URI "${TARNWICK_VENDOR_URL}/plugins/tarnwick")

# The sanitizer builds of the threading tests link the shared code only; with the plug-in formats
# declared there, the build folder would hold empty VST3 and LV2 bundles that a host or validator
# finds and cannot load.
if(TARNWICK_CONCURRENCY_TESTS_ONLY)
    set(tarnwick_formats Standalone)
else()
    set(tarnwick_formats VST3 LV2 Standalone)
endif()

juce_add_plugin(Tarnwick
    PRODUCT_NAME "Tarnwick"
    COMPANY_NAME "Quillon Works"
    COMPANY_WEBSITE "${TARNWICK_VENDOR_URL}"
    COMPANY_EMAIL ""
    VERSION "1.0.3"
    PLUGIN_MANUFACTURER_CODE Qwrk
    PLUGIN_CODE Qwtk
    FORMATS ${tarnwick_formats}
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Instrument Drum
    LV2URI "${TARNWICK_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

# JUCE's generator writes the LV2 turtle files after every link of the LV2 binary; this step runs
# right after it (post-build commands run in the order they were added) and mends them.
if(TARGET Tarnwick_LV2)
    add_custom_command(TARGET Tarnwick_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=$<TARGET_FILE_DIR:Tarnwick_LV2>" "-DURI=${TARNWICK_LV2_URI}"
                -P "${CMAKE_CURRENT_LIST_DIR}/TidyLv2Metadata.cmake"
        VERBATIM)
endif()

file(GLOB tarnwick_shared_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/core/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/widgets/*.cpp")
file(GLOB tarnwick_shared_headers CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/core/*.h"
    "${PROJECT_SOURCE_DIR}/editor/*.h"
    "${PROJECT_SOURCE_DIR}/widgets/*.h")
target_sources(Tarnwick PRIVATE ${tarnwick_shared_sources} ${tarnwick_shared_headers})
target_include_directories(Tarnwick PUBLIC "${PROJECT_SOURCE_DIR}")

if(WIN32)
    # JUCE 7.0.5 gives only applications a Windows version resource; the VST3 module takes the
    # Standalone's, which juceaide writes from the same project information (name, company, version).
    get_target_property(tarnwick_generated_dir Tarnwick JUCE_GENERATED_SOURCES_DIRECTORY)
    target_sources(Tarnwick_VST3 PRIVATE "${tarnwick_generated_dir}/resources.rc")
endif()

# Embedded images and fonts (assets/CMakeLists.txt makes the TarnwickAssets binary-data target).
if(EXISTS "${PROJECT_SOURCE_DIR}/assets/CMakeLists.txt")
    add_subdirectory("${PROJECT_SOURCE_DIR}/assets" "${CMAKE_BINARY_DIR}/assets")
endif()

target_compile_definitions(Tarnwick
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        JucePlugin_LV2URI="${TARNWICK_LV2_URI}"
        TARNWICK_VENDOR_URL="${TARNWICK_VENDOR_URL}"
        # Hosts read the SDK version from the class infos; report the release we target.
        kVstVersionString="VST 3.7.8")

target_link_libraries(Tarnwick
    PRIVATE
        tarnwick_engine
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
if(TARGET TarnwickAssets)
    target_link_libraries(Tarnwick PRIVATE TarnwickAssets)
    target_include_directories(Tarnwick PUBLIC "$<TARGET_PROPERTY:TarnwickAssets,INTERFACE_INCLUDE_DIRECTORIES>")
endif()

# Lets another target (test, tool, benchmark) use the plug-in's shared code without compiling
# the JUCE modules a second time: it sees the same headers and macros and links the same objects.
function(tarnwick_use_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Tarnwick,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tarnwick,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Tarnwick tarnwick_engine)
    if(TARGET TarnwickAssets)
        target_link_libraries(${target} PRIVATE TarnwickAssets)
    endif()
endfunction()
