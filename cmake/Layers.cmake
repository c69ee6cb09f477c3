# The layers of the system's code: each folder of src/ is one static library that links only the
# folders below it, and a check that runs before the folder compiles refuses an include of any
# folder that is not the folder itself or below it (all headers share one include root, so the
# compiler alone would let such an include through).
#
# orvo_layer(<folder> [BELOW <lower folders...>])
#   Adds orvo_<folder> from src/<folder>/*.cpp (nothing for a folder without sources yet) and
#   appends it to ORVO_LAYER_LIBRARIES. src/app is checked the same way by orvo_check_layer.

set(ORVO_LAYER_LIBRARIES "" CACHE INTERNAL "")

# The include check of one folder, as a target that the folder's targets depend on.
function(orvo_check_layer folder)
    set(allowed ${ARGN})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/src/${folder}/*.h
        ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    set(stamp ${CMAKE_BINARY_DIR}/layers/${folder}.checked)
    string(REPLACE ";" "," allowed_text "${allowed}")
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DORVO_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DFOLDER=${folder}
                "-DALLOWED=${allowed_text}" -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
        COMMENT "Checking that src/${folder} includes only its own layer and those below"
        VERBATIM)
    add_custom_target(orvo_${folder}_layer_check DEPENDS ${stamp})
endfunction()

function(orvo_layer folder)
    cmake_parse_arguments(LAYER "" "" "BELOW" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    if(NOT sources)
        return()
    endif()

    set(target orvo_${folder})
    orvo_unity_sources(compiled ${target} ${CMAKE_SOURCE_DIR}/src ${sources})
    add_library(${target} STATIC ${compiled})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    orvo_compile_options(${target})

    if(folder STREQUAL "base")
        target_link_libraries(${target} PUBLIC orvo_juce)
    endif()
    if(ORVO_PRECOMPILED_HEADERS)
        if(folder STREQUAL "base")
            target_precompile_headers(${target} PRIVATE ${ORVO_PRECOMPILED_HEADERS})
        else()
            target_precompile_headers(${target} REUSE_FROM orvo_base)
        endif()
    endif()

    foreach(lower IN LISTS LAYER_BELOW)
        if(TARGET orvo_${lower})
            target_link_libraries(${target} PUBLIC orvo_${lower})
        endif()
    endforeach()

    orvo_check_layer(${folder} ${LAYER_BELOW})
    add_dependencies(${target} orvo_${folder}_layer_check)

    set(ORVO_LAYER_LIBRARIES ${ORVO_LAYER_LIBRARIES} ${target} CACHE INTERNAL "")
endfunction()
