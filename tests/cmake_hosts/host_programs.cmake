# The host's own programs, the same in both hosts: Kelvo's C and C++
# examples, linked to Kelvo::kelvo as a host links it, and installed by the
# host's own install rules.
add_executable(c_host ${KELVO_EXAMPLES_DIR}/c/kelvo_example.c)
set_target_properties(c_host PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_link_libraries(c_host PRIVATE Kelvo::kelvo)

add_executable(cpp_host ${KELVO_EXAMPLES_DIR}/cpp/kelvo_example.cpp)
target_link_libraries(cpp_host PRIVATE Kelvo::kelvo)

install(TARGETS c_host cpp_host)

# Where the test finds Kelvo's own kelvo-id, to compare the hosts with it.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kelvo-id-path.txt CONTENT "$<TARGET_FILE:kelvo-id>")
