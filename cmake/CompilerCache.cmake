# Compiles through ccache when it is installed, set up so that a second clone of the repository in
# another folder hits the cache of the first:
#   - paths below the clone are made relative before hashing (base_dir), and the working folder is
#     left out of the hash, so the clone's location does not count;
#   - the sloppiness settings ccache needs to cache objects built with a precompiled header.
# The settings travel in a small launcher script in the build folder rather than in the user's own
# ccache configuration. Without ccache the compiler runs directly.

find_program(ORVO_CCACHE ccache)
if(NOT ORVO_CCACHE)
    return()
endif()

set(ORVO_CCACHE_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launcher)
file(WRITE ${ORVO_CCACHE_LAUNCHER}.in
"#!/bin/sh
CCACHE_BASEDIR='${CMAKE_SOURCE_DIR}'
CCACHE_NOHASHDIR=1
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_SLOPPINESS
exec '${ORVO_CCACHE}' \"$@\"
")
file(COPY_FILE ${ORVO_CCACHE_LAUNCHER}.in ${ORVO_CCACHE_LAUNCHER} ONLY_IF_DIFFERENT)
file(CHMOD ${ORVO_CCACHE_LAUNCHER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CMAKE_C_COMPILER_LAUNCHER ${ORVO_CCACHE_LAUNCHER})
set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVO_CCACHE_LAUNCHER})

# Clang stamps its precompiled headers with the time they were made unless told not to, which
# would make every object built with one a miss.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
