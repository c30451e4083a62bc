# The demo host's scripted run as a test: the sample configuration, an edit through the
# settings dialog (typed texts, check boxes, page change, OK), and the settings read back;
# once with the dialog's own texts and once in English, which the run must manage alike.
if(TARGET demo-host)
  set(tav_demo_dir ${CMAKE_BINARY_DIR}/demo-test)
  string(REPLACE "/" "\\" tav_demo_dir_windows "Z:${tav_demo_dir}")
  add_test(NAME win32.demo_host_auto COMMAND demo-host --auto ${tav_demo_dir_windows}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME win32.demo_host_auto_english
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demoEnglish_test.sh ${CMAKE_BINARY_DIR}/bin
                   ${CMAKE_CURRENT_SOURCE_DIR}/data/english.lng)
  set_tests_properties(win32.demo_host_auto win32.demo_host_auto_english PROPERTIES
      TIMEOUT 120
      # It types into the dialog: under Wine a program loses the keyboard focus whenever
      # another one on the same display takes it.
      RUN_SERIAL TRUE
      PASS_REGULAR_EXPRESSION "edited, OK\\): -1 \\(true\\).*server=DEMO-SQL01  database=TAVPOS  login=demo  password=\\*+ \\(9 bytes\\).*slot 2 \\(kitchen printer\\): \\(off\\).*slot 4 \\(bill printer\\): tavbill2\\.dll.*slot 7 \\(voice box\\): tavring\\.dll.*\\(cancelled\\): 0 \\(false\\)"
      FAIL_REGULAR_EXPRESSION "FAILED|not found|did not appear")
endif()
