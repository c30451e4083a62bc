# What a release of the Windows build carries: version resources, a DLL built for size with
# its symbols in a separate file, and (tavPackage.cmake) the SDK package.

# -- Version resource ------------------------------------------------------------------------
# Numbers and texts come from the project version; missing parts of it count as 0.
foreach(part MAJOR MINOR PATCH TWEAK)
  set(TAV_VERSION_${part} "${PROJECT_VERSION_${part}}")
  if(TAV_VERSION_${part} STREQUAL "")
    set(TAV_VERSION_${part} 0)
  endif()
endforeach()
set(TAV_VERSION_TEXT "${TAV_VERSION_MAJOR}.${TAV_VERSION_MINOR}.${TAV_VERSION_PATCH}.${TAV_VERSION_TWEAK}")
set(TAV_PRODUCT_NAME "TAVKey70")
set(TAV_COPYRIGHT "Copyright (C) TAVKey70 developers")
set(TAV_DLL_DESCRIPTION "TAVKey70 配置文件接口")
set(TAV_TOOL_DESCRIPTION "TAVKey70 配置文件管理工具")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tav_version.h.in ${PROJECT_BINARY_DIR}/generated/tav_version.h @ONLY)

# Compiles a resource script with the toolchain's resource compiler and links the result into
# target. The script is UTF-8 (it says so with #pragma code_page); the resource holds UTF-16.
function(tav_version_resource target rc)
  if(NOT WIN32)
    return()
  endif()
  get_filename_component(rc ${rc} ABSOLUTE)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.res.obj)
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_RC_COMPILER} --codepage=65001 --input-format=rc --output-format=coff
            -I ${PROJECT_SOURCE_DIR}/cmake -I ${PROJECT_BINARY_DIR}/generated
            -i ${rc} -o ${obj}
    DEPENDS ${rc} ${PROJECT_SOURCE_DIR}/cmake/versionInfo.rc ${PROJECT_BINARY_DIR}/generated/tav_version.h
    COMMENT "Version resource of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${obj})
endfunction()

# -- Size of the DLL ---------------------------------------------------------------------------
# The code that goes into TAVKey70.dll (target and every static library of this project that
# it links, directly or through another one; not the code of the tools and tests) is
# optimised for size in release builds and put one function or object per section, so that
# the linker can drop what nothing uses. -g costs nothing in the DLL: its debug information
# moves to the symbol file (tav_split_symbols).
function(tav_size_options_linked target)
  set(pending ${target})
  set(done)
  while(pending)
    list(POP_FRONT pending t)
    if(t IN_LIST done OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND done ${t})
    get_target_property(imported ${t} IMPORTED)
    get_target_property(type ${t} TYPE)
    if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY)$")
      continue()
    endif()
    target_compile_options(${t} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-Os> -ffunction-sections -fdata-sections -g)
    get_target_property(deps ${t} LINK_LIBRARIES)
    if(deps)
      list(APPEND pending ${deps})
    endif()
  endwhile()
endfunction()

# Links target, a DLL, with ld.lld (lld-link.sh says why) and the C++ runtime of GCC's win32
# thread model. The posix model's runtime needs winpthreads (32 KB in the DLL) for what the
# DLL uses of threads: the guards of function-local statics and the exception runtime's
# per-thread data, which the win32 model's runtime builds on the system's own primitives. The
# project's static libraries are compiled once, by the posix compiler, for the tools and tests
# as well; the DLL's objects call no thread function of their own, so they link against either
# runtime, and a new call of one (std::mutex, std::thread) fails this link: the win32 model
# has no such functions and the link no longer includes winpthreads.
function(tav_link_small target)
  find_program(TAV_GXX_WIN32 NAMES i686-w64-mingw32-g++-win32 REQUIRED)
  find_program(TAV_LD_LLD NAMES ld.lld REQUIRED)
  set_target_properties(${target} PROPERTIES
      CXX_LINKER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/lld-link.sh;${TAV_GXX_WIN32}")
endfunction()

# A DLL built for size, as TAVKey70.dll is: tav_size_options_linked for its code, the
# library's own terminate handler (lib/terminateHandler.cpp), unused sections dropped, linked
# small, its symbols in <file>.debug. The linker map, <target>.map in the calling folder's
# build folder, shows what each library member adds.
function(tav_small_dll target)
  if(NOT WIN32)
    return()
  endif()
  tav_size_options_linked(${target})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/lib/terminateHandler.cpp)
  target_link_options(${target} PRIVATE
      -Wl,--gc-sections
      -Wl,-Map,${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  tav_link_small(${target})
  tav_split_symbols(${target})
endfunction()

# After each link: the debug information and symbol table of target go to <file>.debug beside
# it, the binary keeps none of them and names the symbol file in a debug link (with its CRC),
# which debuggers and addr2line follow.
function(tav_split_symbols target)
  find_program(TAV_OBJCOPY NAMES i686-w64-mingw32-objcopy REQUIRED)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TAV_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${TAV_OBJCOPY} --strip-all $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_COMMAND} -E chdir $<TARGET_FILE_DIR:${target}>
            ${TAV_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    COMMENT "Symbols of ${target} into $<TARGET_FILE_NAME:${target}>.debug"
    VERBATIM)
endfunction()
