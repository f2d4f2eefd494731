# Fails when a file is larger than its budget, so that the Windows program
# cannot grow past its size without someone deciding so.
#   cmake -DFILE=<path> -DLIMIT=<bytes> [-DCONFIG=<build type>] -P PavoSizeLimit.cmake
# With CONFIG, only a Release build is held to the budget (the others carry
# symbols and less optimised code).
if(DEFINED CONFIG AND NOT CONFIG STREQUAL "Release")
  return()
endif()
if(NOT DEFINED FILE OR NOT DEFINED LIMIT)
  message(FATAL_ERROR "usage: cmake -DFILE=<path> -DLIMIT=<bytes> -P PavoSizeLimit.cmake")
endif()
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE} does not exist")
endif()
file(SIZE "${FILE}" size)
if(size GREATER LIMIT)
  math(EXPR over "${size} - ${LIMIT}")
  message(FATAL_ERROR "${FILE} is ${size} bytes, ${over} over its budget of ${LIMIT} bytes "
                      "(docs/windows-build.md, \"Size\")")
endif()
message(STATUS "${FILE}: ${size} of ${LIMIT} bytes")
