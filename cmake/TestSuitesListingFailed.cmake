# The test that stands for a test program whose tests could not be listed (run by CTest as
# `cmake -P`, see TestSuitesAdd.cmake). It runs the listing again, so that the run's log shows
# what the program itself says (a sanitizer that refuses to start, a missing library, a crash),
# and always fails: a program that lists only now, and not when CTest read its tests, still ran
# none of them in this run.

execute_process(COMMAND ${ORVO_SUITES_EMULATOR} "${ORVO_SUITES_PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${ORVO_SUITES_WORKING_DIRECTORY}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 300)
message(FATAL_ERROR "${ORVO_SUITES_PROGRAM} ${ORVO_SUITES_REASON}, so none of its tests ran.\n"
                    "Listing them again now ended with '${status}'.\n"
                    "What it wrote:\n${listing}${errors}")
