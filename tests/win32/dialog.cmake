# The settings dialog's tests: small driver-interface libraries for Setup, and a program
# of its own folder for the language files, which lie beside the host program.
foreach(kind RECORD RAISE FAULT NO_ENTRY)
  string(TOLOWER ${kind} lower)
  string(REPLACE "_" "" lower ${lower})
  set(driver tavtestdrv_${lower})
  add_library(${driver} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/dialogDriver.c)
  target_compile_definitions(${driver} PRIVATE TAV_DRIVER_${kind})
  # Plain export names, as GetProcAddress looks them up, and no runtime DLLs of our own.
  target_link_options(${driver} PRIVATE -Wl,--kill-at -static-libgcc)
  set_target_properties(${driver} PROPERTIES PREFIX "")
  add_dependencies(dialog_test ${driver})
endforeach()
# The recording library once more for each driver row, tavtestdrv_row1.dll to _row7.dll: a
# row's Setup that opens another row's library then shows in the name it records.
foreach(row RANGE 1 7)
  add_custom_command(TARGET tavtestdrv_record POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tavtestdrv_record>
              $<TARGET_FILE_DIR:tavtestdrv_record>/tavtestdrv_row${row}.dll)
endforeach()
target_link_libraries(dialog_test PRIVATE gdi32 user32 comctl32)

set(tav_language_dir ${CMAKE_BINARY_DIR}/bin/dialog-language)
set_target_properties(dialogLanguage_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${tav_language_dir})
add_custom_command(TARGET dialogLanguage_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:TAVKey70> ${tav_language_dir}/)
set_tests_properties(win32.dialogLanguage_test PROPERTIES WORKING_DIRECTORY ${tav_language_dir})

# Pictures of both pages for people to look at (scripts/screenshots.sh).
add_executable(dialogScreenshots ${CMAKE_CURRENT_SOURCE_DIR}/dialogScreenshots.cpp)
tav_defaults(dialogScreenshots)
target_link_libraries(dialogScreenshots PRIVATE tav_store gdi32 user32)

# The keyboard tests need the focus, and under Wine a program loses its focus whenever
# another program on the same display takes it: these run with the display to themselves.
set_tests_properties(win32.dialog_test win32.dialogLanguage_test PROPERTIES RUN_SERIAL TRUE)
