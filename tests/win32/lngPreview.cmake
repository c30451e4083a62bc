# The translator's preview, scripts/screenshots.sh --lng, with the English language file. The
# pictures are taken from the screen, so no other test's window may be there meanwhile.
add_test(NAME win32.lng_preview
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/lngPreview_test.sh ${CMAKE_CURRENT_SOURCE_DIR}/data/english.lng)
set_tests_properties(win32.lng_preview PROPERTIES
    ENVIRONMENT "TAV_WIN32_BUILD=${CMAKE_BINARY_DIR};TAV_SCREENSHOTS_ON_DISPLAY=1"
    RUN_SERIAL TRUE
    TIMEOUT 120)
