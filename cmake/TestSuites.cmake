# Registers a GoogleTest program with CTest one test suite at a time: each suite runs in one
# process of its own, its tests one after another, where registering every test alone would start
# the program (its toolkit, its fonts, a display connection, a sanitizer's run-time) once a test.
# On the sanitizer builds that start costs more than most tests do.
#
# The suites are listed when CTest runs, from the program as built, so a suite added or renamed
# needs no new configure; the list is kept until the program changes.
#
# orvo_add_test_suites(<target> PREFIX <prefix> TIMEOUT <seconds>)
#   each suite S becomes the CTest test "<prefix>S", running <target> --gtest_filter=S.*
#   through the target's CROSSCOMPILING_EMULATOR when it has one

function(orvo_add_test_suites target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;TIMEOUT" "")

    get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
    if(NOT emulator)
        set(emulator "")
    endif()

    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(ORVO_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(ORVO_SUITES_EMULATOR [==[${emulator}]==])
set(ORVO_SUITES_PREFIX [==[${arg_PREFIX}]==])
set(ORVO_SUITES_TIMEOUT [==[${arg_TIMEOUT}]==])
set(ORVO_SUITES_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(ORVO_SUITES_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(ORVO_SUITES_CMAKE [==[${CMAKE_COMMAND}]==])
set(ORVO_SUITES_SOURCE_DIR [==[${CMAKE_SOURCE_DIR}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/TestSuitesAdd.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
