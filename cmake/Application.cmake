# The application ORVO: OrvoStandaloneApp around JUCE's standalone holder and window, written to
# ${CMAKE_BINARY_DIR}/ORVO beside the bundled resources. The JUCE modules reach it compiled once,
# through the orvo library; of juce_audio_plugin_client only the header-only standalone holder and
# window are used, so no plug-in wrapper is compiled.
#
# Included after the orvo library, the test targets and the bundled resources are defined.

if(ORVO_FUZZ)
    return()
endif()

# The parts of the application that tests reach: the command-line rule, the signal handling and
# the delivery of X events that wait in Xlib's queue.
add_library(orvo_app_core STATIC
    ${CMAKE_SOURCE_DIR}/src/app/TemplateCommandLine.cpp
    ${CMAKE_SOURCE_DIR}/src/app/QuitSignals.cpp
    ${CMAKE_SOURCE_DIR}/src/app/QueuedWindowEvents.cpp)
target_link_libraries(orvo_app_core PUBLIC orvo)
orvo_compile_options(orvo_app_core)
target_precompile_headers(orvo_app_core REUSE_FROM orvo_base)
# It includes the X headers before the toolkit's, which the precompiled header has without them.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/QueuedWindowEvents.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
# The application sits on top: it may include every folder.
orvo_check_layer(app base model engine sampler osc processor control ui editor)
add_dependencies(orvo_app_core orvo_app_layer_check)

add_executable(ORVO
    ${CMAKE_SOURCE_DIR}/src/app/Main.cpp
    ${CMAKE_SOURCE_DIR}/src/app/OrvoStandaloneApp.cpp)
target_link_libraries(ORVO PRIVATE orvo_app_core)
orvo_compile_options(ORVO)
# What JUCE's standalone holder expects of a standalone plug-in build with its own application
# class; set for this target only, the modules themselves are built without them.
target_compile_definitions(ORVO PRIVATE
    JucePlugin_Build_Standalone=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    JucePlugin_Enable_IAA=0
    JucePlugin_Enable_ARA=0)
set_target_properties(ORVO PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(ORVO orvo_resources)

if(TARGET orvo_tests_app)
    target_link_libraries(orvo_tests_app PRIVATE orvo_app_core)
endif()

# End-to-end runs of the built application: headless on a dummy JACK server, and windowed under a
# virtual X display. Each script skips (status 77) when the tools it needs are missing.
if(ORVO_BUILD_TESTS)
    foreach(script headless-jack window-xvfb osc-remote editor-gain-undo arrangement-grid template-save-load osc-dialog
                   command-line-template window-small-screen)
        add_test(NAME e2e.${script}
                 COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/${script}.sh $<TARGET_FILE:ORVO>)
        set_tests_properties(e2e.${script} PROPERTIES
            LABELS e2e
            TIMEOUT 240
            SKIP_RETURN_CODE 77)
    endforeach()
    # Two dummy JACK servers starting at once can make each other's first client fail.
    set_tests_properties(e2e.headless-jack e2e.osc-remote PROPERTIES RESOURCE_LOCK jack)
endif()
