# A host program in C, linked only against the import library for C and C++ hosts, run
# under Wine from the DLL's folder.
if(TARGET TAVKey70::import)
  add_executable(c_host_link ${CMAKE_CURRENT_SOURCE_DIR}/c_host_link.c)
  set_target_properties(c_host_link PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  # The header must be plain C: the compiler's pedantic errors catch C++ that slipped in.
  target_compile_options(c_host_link PRIVATE -Wall -Wextra -pedantic-errors)
  target_link_options(c_host_link PRIVATE -static)
  target_link_libraries(c_host_link PRIVATE TAVKey70::import)
  add_test(NAME win32.c_host_link COMMAND c_host_link WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(win32.c_host_link PROPERTIES TIMEOUT 60)
endif()
