# Fails when UNLISTED names source files that no library target builds, or
# benchmark folders that are not added.
if(NOT UNLISTED STREQUAL "")
  message(FATAL_ERROR "Not built (add each to its folder's source list, or a benchmark folder to bench/CMakeLists.txt): ${UNLISTED}")
endif()
message(STATUS "every source file of the libraries' folders is built")
