# The SDK package for host developers and installers: `cpack` in the Windows build folder
# (scripts/package.sh) makes package/TAVKey70-<version>-win32.zip with
#   bin/      TAVKey70.dll, tavcfg.exe
#   include/  TAVKey70.h, TAVKey70.pas
#   lib/      TAVKey70.lib (Microsoft's linker), libTAVKey70.dll.a (MinGW), TAVKey70.def
#   symbols/  TAVKey70.dll.debug
#   docs/     the host-integration, file-format, translation, security and reliability notes
#   README.txt
# Only the install component "sdk" goes into it.

# The package's .def file: the export list of the import libraries, without the comments
# that speak about this build.
file(STRINGS ${PROJECT_SOURCE_DIR}/lib/TAVKey70.imports.def tav_def_lines REGEX "^[^;]")
list(JOIN tav_def_lines "\n" tav_def_lines)
set(tav_package_def ${PROJECT_BINARY_DIR}/package-files/TAVKey70.def)
file(WRITE ${tav_package_def}.in
"; The exports of TAVKey70.dll, all __stdcall. The names carry the stdcall argument size that
; a caller's compiler asks for; an import library made with the kill-at option binds each to
; the plain name the DLL exports, e.g.
;   dlltool --kill-at --input-def TAVKey70.def --output-lib libTAVKey70.dll.a --dllname TAVKey70.dll
;   llvm-dlltool -m i386 -k -d TAVKey70.def -D TAVKey70.dll -l TAVKey70.lib
${tav_def_lines}
")
configure_file(${tav_package_def}.in ${tav_package_def} COPYONLY)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/lib/TAVKey70.imports.def)
configure_file(${CMAKE_CURRENT_LIST_DIR}/sdk-README.txt.in ${PROJECT_BINARY_DIR}/package-files/README.txt @ONLY)

install(TARGETS TAVKey70 tavcfg RUNTIME DESTINATION bin COMPONENT sdk)
install(FILES ${PROJECT_SOURCE_DIR}/include/TAVKey70.h ${PROJECT_SOURCE_DIR}/include/TAVKey70.pas
        DESTINATION include COMPONENT sdk)
install(FILES ${TAV_MSVC_IMPORT_LIB} ${TAV_MINGW_IMPORT_LIB} ${tav_package_def}
        DESTINATION lib COMPONENT sdk)
install(FILES $<TARGET_FILE:TAVKey70>.debug DESTINATION symbols COMPONENT sdk)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs COMPONENT sdk)
install(FILES ${PROJECT_BINARY_DIR}/package-files/README.txt DESTINATION . COMPONENT sdk)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME TAVKey70)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME TAVKey70-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};TAVKey70;sdk;/")
include(CPack)
