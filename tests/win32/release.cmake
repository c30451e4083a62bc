# What a release hands to host developers: the version resources, the DLL's symbol file, the
# import library for Microsoft's linker, the header under several compilers, the SDK package.

# The version resources, read back under Wine.
target_link_libraries(TAVKey70_version_test PRIVATE version)
add_dependencies(TAVKey70_version_test tavcfg)

# The DLL's exports, imports, missing debug sections and symbol file.
add_test(NAME win32.check_dll COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-dll.sh $<TARGET_FILE:TAVKey70>)

# A C host built by clang for the MSVC target and linked by lld-link against TAVKey70.lib.
add_test(NAME win32.msvc_host_link
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hosts.sh ${PROJECT_SOURCE_DIR}/include
                 ${CMAKE_BINARY_DIR}/lib $<TARGET_FILE:TAVKey70> ${CMAKE_CURRENT_BINARY_DIR}/msvc_host msvc)
set_tests_properties(win32.msvc_host_link PROPERTIES TIMEOUT 120)

# The header, as C89, C11 and C++17, with warnings as errors: native gcc, MinGW gcc and g++,
# and clang in MSVC mode (the Microsoft spelling of the calling convention).
set(tav_header_compilers
    "native_c89|gcc|-x,c,-std=c89"
    "native_c11|gcc|-x,c,-std=c11"
    "native_cxx17|g++|-x,c++,-std=c++17"
    "mingw_c89|${CMAKE_C_COMPILER}|-x,c,-std=c89"
    "mingw_c11|${CMAKE_C_COMPILER}|-x,c,-std=c11"
    "mingw_cxx17|${CMAKE_CXX_COMPILER}|-x,c++,-std=c++17"
    "msvc_c89|clang|--target=i686-pc-windows-msvc,-nostdlibinc,-x,c,-std=c89"
    "msvc_c11|clang|--target=i686-pc-windows-msvc,-nostdlibinc,-x,c,-std=c11"
    "msvc_cxx17|clang|--target=i686-pc-windows-msvc,-nostdlibinc,-x,c++,-std=c++17")
foreach(entry IN LISTS tav_header_compilers)
  string(REPLACE "|" ";" entry "${entry}")  # name|compiler|flags, the flags comma-separated
  list(GET entry 0 name)
  list(GET entry 1 compiler)
  list(SUBLIST entry 2 -1 flags)
  string(REPLACE "," ";" flags "${flags}")
  add_test(NAME header.${name}
           COMMAND ${compiler} ${flags} -fsyntax-only -Wall -Wextra -pedantic-errors -Werror
                   -I ${PROJECT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR}/headerCheck.c)
endforeach()

# The SDK package: made, listed, unpacked into an empty folder, the C host built from it.
add_test(NAME win32.sdk_package
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh ${CMAKE_BINARY_DIR}
                 ${PROJECT_VERSION} ${CMAKE_CURRENT_BINARY_DIR}/sdk_package)
set_tests_properties(win32.sdk_package PROPERTIES TIMEOUT 300)
