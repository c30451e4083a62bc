# The Pascal import unit, compiled by the Free Pascal compiler of this machine, and a Pascal
# host program that calls the native libTAVKey70.so through it.
find_program(TAV_FPC fpc)
if(NOT TAV_FPC)
  message(WARNING "fpc not found: the Pascal host test is left out (scripts/setup.sh installs it)")
  return()
endif()

set(tav_pascal_out ${CMAKE_CURRENT_BINARY_DIR}/pascal)
set(tav_pascal_host ${tav_pascal_out}/tavkey70_host)
add_custom_command(
  OUTPUT ${tav_pascal_host}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tav_pascal_out}
  COMMAND ${TAV_FPC} -vew -Sew -FE${tav_pascal_out} -FU${tav_pascal_out} -Fu${PROJECT_SOURCE_DIR}/include
          -Fl$<TARGET_FILE_DIR:TAVKey70> -k-rpath=$<TARGET_FILE_DIR:TAVKey70>
          ${CMAKE_CURRENT_SOURCE_DIR}/pascal/tavkey70_host.pas
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pascal/tavkey70_host.pas ${PROJECT_SOURCE_DIR}/include/TAVKey70.pas TAVKey70
  COMMENT "Compiling the Pascal host program"
  VERBATIM)
add_custom_target(tavkey70_pascal_host ALL DEPENDS ${tav_pascal_host})

add_test(NAME native.pascal_host COMMAND ${tav_pascal_host} ${tav_pascal_out})
if(TAV_SANITIZE)
  # The library carries the sanitizers and the Pascal program does not: their run-times
  # must be in the process before the library.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE tav_asan OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so OUTPUT_VARIABLE tav_ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
  set_tests_properties(native.pascal_host PROPERTIES
      ENVIRONMENT "LD_PRELOAD=${tav_asan}:${tav_ubsan};ASAN_OPTIONS=detect_leaks=0")
endif()
