# tavcfg.exe: the same in-process tests as natively, against the Windows text conversion and
# file layer, and the program itself once.
add_executable(tavcfg_win32_test ${PROJECT_SOURCE_DIR}/tests/native/tavcfg_test.cpp)
tav_defaults(tavcfg_win32_test)
target_link_libraries(tavcfg_win32_test PRIVATE tav_tavcfg gtest_main)
add_test(NAME win32.tavcfg_test COMMAND tavcfg_win32_test WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(win32.tavcfg_test PROPERTIES TIMEOUT 300)

add_test(NAME win32.tavcfg_program_help COMMAND tavcfg --help)
set_tests_properties(win32.tavcfg_program_help PROPERTIES PASS_REGULAR_EXPRESSION "Usage: tavcfg")
