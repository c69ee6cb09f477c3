# Unity sources: a target's .cpp files compiled in groups, each group one generated source that
# includes its members. The compiler then reads the JUCE and GoogleTest headers and instantiates
# their templates once a group instead of once a file, which roughly halves a cold build.
#
# CMake's own unity build includes each member by its absolute path, which puts the clone's folder
# into every generated source (and into __FILE__, which GoogleTest records), so a second clone
# could never hit the compiler cache. These groups include members relative to an include folder
# of the target instead.
#
# orvo_unity_sources(<out-var> <name> <include-root> <sources...>)
#   <include-root>  a folder on the target's include path that holds every member
#   <out-var>       receives the generated group sources (or the members as they are when
#                   ORVO_UNITY_BUILD is off)
#
# A source whose ORVO_COMPILE_ALONE property is set stays out of the groups and is compiled by
# itself: one that includes headers whose macros must not reach the files grouped with it.

option(ORVO_UNITY_BUILD "Compile the library and the tests in groups of sources" ON)
set(ORVO_UNITY_GROUP_SIZE 8 CACHE STRING "Sources in one unity group")

function(orvo_unity_sources out_var name include_root)
    set(sources ${ARGN})
    if(NOT ORVO_UNITY_BUILD)
        set(${out_var} ${sources} PARENT_SCOPE)
        return()
    endif()

    set(alone)
    foreach(source IN LISTS sources)
        get_source_file_property(compile_alone ${source} ORVO_COMPILE_ALONE)
        if(compile_alone)
            list(APPEND alone ${source})
        endif()
    endforeach()
    if(alone)
        list(REMOVE_ITEM sources ${alone})
    endif()

    list(SORT sources)
    set(folder ${CMAKE_BINARY_DIR}/unity/${name})
    set(generated)
    set(group_text "")
    set(in_group 0)
    set(group_index 0)
    foreach(source IN LISTS sources)
        file(RELATIVE_PATH relative ${include_root} ${source})
        string(APPEND group_text "#include \"${relative}\"\n")
        math(EXPR in_group "${in_group} + 1")
        if(in_group EQUAL ORVO_UNITY_GROUP_SIZE)
            set(group_file ${folder}/${name}_${group_index}.cpp)
            file(CONFIGURE OUTPUT ${group_file} CONTENT "${group_text}")
            list(APPEND generated ${group_file})
            set(group_text "")
            set(in_group 0)
            math(EXPR group_index "${group_index} + 1")
        endif()
    endforeach()
    if(in_group GREATER 0)
        set(group_file ${folder}/${name}_${group_index}.cpp)
        file(CONFIGURE OUTPUT ${group_file} CONTENT "${group_text}")
        list(APPEND generated ${group_file})
    endif()

    # The members stay visible to IDEs and to CMake's dependency scan, but are not compiled alone.
    set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
    set(${out_var} ${generated} ${sources} ${alone} PARENT_SCOPE)
endfunction()
