# Fails when UNLISTED names source files that no library target builds.
if(NOT UNLISTED STREQUAL "")
  message(FATAL_ERROR "Not in any library's source list (add them to their folder's CMakeLists.txt): ${UNLISTED}")
endif()
message(STATUS "every source file of the libraries' folders is built")
