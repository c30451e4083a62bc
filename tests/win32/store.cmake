# The portable file-layer and store tests, built from their native sources for Windows, so
# that the Win32 file layer meets the same cases under Wine.
foreach(name files_test unitKeyFile_test)
  add_executable(win32_${name} ${PROJECT_SOURCE_DIR}/tests/native/${name}.cpp)
  set_target_properties(win32_${name} PROPERTIES OUTPUT_NAME ${name})
  tav_defaults(win32_${name})
  target_include_directories(win32_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/native)
  target_link_libraries(win32_${name} PRIVATE tav_store gtest_main)
  add_test(NAME win32.${name} COMMAND win32_${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(win32.${name} PROPERTIES TIMEOUT 300)
endforeach()
