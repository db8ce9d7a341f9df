# Runs two commands and fails unless both succeed with the same output.
#   cmake -DFIRST=<program;args> -DSECOND=<program;args> -P same_output.cmake
foreach(which FIRST SECOND)
  execute_process(COMMAND ${${which}} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${${which}} exited with ${status}: ${errors}")
  endif()
  set(${which}_OUTPUT "${output}")
endforeach()
if(NOT FIRST_OUTPUT STREQUAL SECOND_OUTPUT)
  message(FATAL_ERROR "${FIRST} printed\n${FIRST_OUTPUT}\n${SECOND} printed\n${SECOND_OUTPUT}")
endif()
message(STATUS "both printed:\n${FIRST_OUTPUT}")
