# Run by CTest (see TestSuites.cmake): lists the suites of one test program and adds a test for
# each. The list is written as a script beside the program and read again until the program is
# newer than it.

# A program that cannot list its tests, or lists none, is one failing test in every stage that runs
# this folder's tests: its name ends in ".ListingTheTests", which the stages that select suites by
# name always select too, and it runs cmake -P on TestSuitesListingFailed.cmake, which says why.
function(orvo_add_listing_failure reason)
    message(WARNING "${ORVO_SUITES_PROGRAM} ${reason}.")
    add_test("${ORVO_SUITES_PREFIX}ListingTheTests" "${ORVO_SUITES_CMAKE}"
             "-DORVO_SUITES_PROGRAM=${ORVO_SUITES_PROGRAM}"
             "-DORVO_SUITES_EMULATOR=${ORVO_SUITES_EMULATOR}"
             "-DORVO_SUITES_WORKING_DIRECTORY=${ORVO_SUITES_WORKING_DIRECTORY}"
             "-DORVO_SUITES_REASON=${reason}"
             -P "${ORVO_SUITES_SOURCE_DIR}/cmake/TestSuitesListingFailed.cmake")
endfunction()

if(NOT EXISTS "${ORVO_SUITES_LIST}" OR "${ORVO_SUITES_PROGRAM}" IS_NEWER_THAN "${ORVO_SUITES_LIST}")
    # The time allowed is generous: under a sanitizer, on a loaded machine, a program that paints
    # takes seconds to start, and a listing cut short would fail a stage that has no fault.
    execute_process(COMMAND ${ORVO_SUITES_EMULATOR} "${ORVO_SUITES_PROGRAM}" --gtest_list_tests
                    WORKING_DIRECTORY "${ORVO_SUITES_WORKING_DIRECTORY}"
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                    TIMEOUT 300)

    if(NOT status EQUAL 0)
        # Nothing is kept, so the next run lists again.
        # The program's own words go into the run's log; the test says them again when it runs.
        message(WARNING "${errors}")
        string(REPLACE ";" "," status "${status}")
        orvo_add_listing_failure("could not list its tests (${status})")
        return()
    endif()

    set(arguments "")
    foreach(part IN LISTS ORVO_SUITES_EMULATOR ORVO_SUITES_PROGRAM)
        string(APPEND arguments " [==[${part}]==]")
    endforeach()

    # Suites and the number of tests each holds, in the order listed.
    set(suites "")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
        # A suite's line is its name and a full stop, with a comment after it for typed suites;
        # the lines of its tests are indented.
        if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
            set(suite "${CMAKE_MATCH_1}")
            if(NOT suite MATCHES "^DISABLED_")
                list(APPEND suites "${suite}")
                set(count_${suite} 0)
            endif()
        elseif(line MATCHES "^  [A-Za-z_]" AND DEFINED count_${suite})
            math(EXPR count_${suite} "${count_${suite}} + 1")
        endif()
    endforeach()

    # Without timings from an earlier run CTest starts the dearest tests first; a suite's cost is
    # the number of its tests, so that the long suites do not come last and leave a core idle.
    set(script "")
    foreach(suite IN LISTS suites)
        set(name "${ORVO_SUITES_PREFIX}${suite}")
        string(APPEND script "add_test([==[${name}]==]${arguments} [==[--gtest_filter=${suite}.*]==])\n"
                             "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${ORVO_SUITES_TIMEOUT}"
                             " COST ${count_${suite}} WORKING_DIRECTORY [==[${ORVO_SUITES_WORKING_DIRECTORY}]==])\n")
    endforeach()
    if(NOT suites)
        orvo_add_listing_failure("listed no test suite")
        return()
    endif()

    file(WRITE "${ORVO_SUITES_LIST}" "${script}")
endif()

include("${ORVO_SUITES_LIST}")
