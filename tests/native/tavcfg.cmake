# tavcfg's commands are tested in-process through the tool's own library.
target_link_libraries(tavcfg_test PRIVATE tav_tavcfg)
# And the program itself, once, to show that it starts and exits as documented.
add_test(NAME native.tavcfg_program_help COMMAND tavcfg --help)
set_tests_properties(native.tavcfg_program_help PROPERTIES PASS_REGULAR_EXPRESSION "Usage: tavcfg")
