# Installing a build with tests must fail, say why and how to make one that
# installs, and install nothing:
#   cmake -DBUILD=<build folder> -DPREFIX=<a folder that does not exist> -P install_refused.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "cmake --install of a build with tests succeeded:\n${output}")
endif()
# CMake wraps the message's lines.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
if(NOT flat MATCHES "has its tests or fuzzers.* it cannot be installed\\. Install from a build without tests")
  message(FATAL_ERROR "cmake --install failed without saying why:\n${output}")
endif()
if(EXISTS ${PREFIX})
  file(GLOB_RECURSE installed ${PREFIX}/*)
  message(FATAL_ERROR "cmake --install of a build with tests left files behind: ${installed}")
endif()
message(STATUS "refused, and nothing installed")
