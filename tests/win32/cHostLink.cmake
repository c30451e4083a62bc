# A host program in C, linked only against the import library for C and C++ hosts, run
# under Wine from the DLL's folder.
if(TARGET TAVKey70::import)
  add_executable(cHostLink ${CMAKE_CURRENT_SOURCE_DIR}/cHostLink.c)
  set_target_properties(cHostLink PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  # The header must be plain C: the compiler's pedantic errors catch C++ that slipped in.
  target_compile_options(cHostLink PRIVATE -Wall -Wextra -pedantic-errors)
  target_link_options(cHostLink PRIVATE -static)
  target_link_libraries(cHostLink PRIVATE TAVKey70::import)
  add_test(NAME win32.cHostLink COMMAND cHostLink WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(win32.cHostLink PROPERTIES TIMEOUT 60)
endif()
