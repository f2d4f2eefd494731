# Compiles through ccache when it is installed, so that another build of the
# same sources (another preset, another clone, another worktree) reuses the
# objects of the first. Without ccache the compilers run as they are.
#
# A clone in another folder hits the cache because nothing that ccache hashes
# names the folder: base_dir turns the absolute paths under the source tree
# into paths relative to the compiler's working folder, and the prefix map
# writes the source tree as "." into debug information and __FILE__, so the
# working folder that ccache hashes with -g is mapped the same way.
option(PAVO_COMPILER_CACHE "Compile through ccache when it is installed" ON)
if(NOT PAVO_COMPILER_CACHE)
  return()
endif()
find_program(PAVO_CCACHE_PROGRAM ccache)
if(NOT PAVO_CCACHE_PROGRAM)
  return()
endif()

# The settings travel in the environment of each compiler call, so the
# user's own ccache configuration (cache size, location) stays in charge.
set(_pavo_ccache_launcher
    env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "${PAVO_CCACHE_PROGRAM}")
set(CMAKE_C_COMPILER_LAUNCHER ${_pavo_ccache_launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${_pavo_ccache_launcher})
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")
message(STATUS "Compiler cache: ${PAVO_CCACHE_PROGRAM}")
