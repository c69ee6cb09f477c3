# Run by the build (cmake -P) for one folder of src/: fails, naming every offending line, when a
# file of the folder includes a header of a folder that is neither itself nor one of ALLOWED.
#   -DORVO_SOURCE_DIR=<repository>  -DFOLDER=<folder>  -DALLOWED=<lower,folders>

cmake_minimum_required(VERSION 3.22)

string(REPLACE "," ";" allowed "${ALLOWED}")
list(APPEND allowed ${FOLDER})

file(GLOB_RECURSE files ${ORVO_SOURCE_DIR}/src/${FOLDER}/*.h ${ORVO_SOURCE_DIR}/src/${FOLDER}/*.cpp)
set(problems "")

foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z_]+)/.*$" "\\1" included "${line}")
        if(NOT included IN_LIST allowed)
            file(RELATIVE_PATH shown ${ORVO_SOURCE_DIR} ${file})
            string(STRIP "${line}" shown_line)
            string(APPEND problems "  ${shown}: ${shown_line}\n")
        endif()
    endforeach()
endforeach()

if(problems)
    string(REPLACE ";" ", " allowed_text "${allowed}")
    message(FATAL_ERROR "src/${FOLDER} may include only ${allowed_text}; these includes point up "
                        "(a lower layer that needs an upper one takes a callback the upper installs):\n${problems}")
endif()
