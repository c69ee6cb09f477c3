# The bundled resources beside the build: resources/ is copied into ${CMAKE_BINARY_DIR}/resources,
# then orvo_starter_synth synthesises the starter instruments, writes the MIDI themes and draws the
# mark and wordmark into the copy. Nothing generated lives in the repository.
#
# Included after the orvo library and the test targets are defined.

file(GLOB ORVO_STARTER_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/starter/*.cpp)

add_executable(orvo_starter_synth ${ORVO_STARTER_TOOL_SOURCES})
# It draws and synthesises with the sampler layer and JUCE alone, so a sanitizer build of the
# lower layers' tests need not compile the layers above them for it.
target_link_libraries(orvo_starter_synth PRIVATE orvo_sampler)
orvo_compile_options(orvo_starter_synth)
target_precompile_headers(orvo_starter_synth REUSE_FROM orvo_base)

file(GLOB_RECURSE ORVO_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)

set(ORVO_RESOURCES_OUT ${CMAKE_BINARY_DIR}/resources)
set(ORVO_RESOURCES_STAMP ${CMAKE_BINARY_DIR}/orvo_resources.stamp)

# The copy starts afresh each time, so a file removed from resources/ does not linger in the build.
add_custom_command(
    OUTPUT ${ORVO_RESOURCES_STAMP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ORVO_RESOURCES_OUT}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources ${ORVO_RESOURCES_OUT}
    COMMAND $<TARGET_FILE:orvo_starter_synth> all ${ORVO_RESOURCES_OUT}
    COMMAND ${CMAKE_COMMAND} -E touch ${ORVO_RESOURCES_STAMP}
    DEPENDS orvo_starter_synth ${ORVO_RESOURCE_FILES}
    COMMENT "Making the bundled resources and the starter instruments"
    VERBATIM)

add_custom_target(orvo_resources ALL DEPENDS ${ORVO_RESOURCES_STAMP})

# The processor's tests read the starter content, the editor's the mark and the wordmark.
foreach(suite orvo_tests_processor orvo_tests_editor)
    if(TARGET ${suite})
        add_dependencies(${suite} orvo_resources)
    endif()
endforeach()
