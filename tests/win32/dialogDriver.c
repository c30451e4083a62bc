/* Driver-interface libraries for the settings dialog's tests, one behaviour per build:
 * TAV_DRIVER_RECORD  ShowProperties records the window it was given in the environment
 *                    variable TAV_TEST_DRIVER_OWNER (decimal) and its own file name, without
 *                    the folder, in TAV_TEST_DRIVER_NAME (the build is copied under one name
 *                    per driver row, so that each row's Setup shows which library it opened);
 * TAV_DRIVER_RAISE   ShowProperties raises the exception another language's runtime raises;
 * TAV_DRIVER_FAULT   ShowProperties writes through a null pointer;
 * TAV_DRIVER_NO_ENTRY the library has no ShowProperties at all.
 * Every build notes in TAV_TEST_DRIVER_LOADED whether it is loaded right now. */
#include <windows.h>
#include <stdio.h>

static void Note(const char* name, unsigned long value) {
  char text[32];
  snprintf(text, sizeof text, "%lu", value);
  SetEnvironmentVariableA(name, text);
}

static HINSTANCE self;

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)reserved;
  self = module;
  if (reason == DLL_PROCESS_ATTACH) Note("TAV_TEST_DRIVER_LOADED", 1);
  if (reason == DLL_PROCESS_DETACH) Note("TAV_TEST_DRIVER_LOADED", 0);
  return TRUE;
}

#if defined(TAV_DRIVER_RECORD)
__declspec(dllexport) void __stdcall ShowProperties(HWND owner) {
  char path[MAX_PATH];
  const char* name = path;
  DWORD i, n = GetModuleFileNameA(self, path, sizeof path);
  for (i = 0; i < n; ++i) {
    if (path[i] == '\\' || path[i] == '/') name = path + i + 1;
  }
  Note("TAV_TEST_DRIVER_OWNER", (unsigned long)(UINT_PTR)owner);
  SetEnvironmentVariableA("TAV_TEST_DRIVER_NAME", n ? name : "(unknown)");
}
#elif defined(TAV_DRIVER_RAISE)
__declspec(dllexport) void __stdcall ShowProperties(HWND owner) {
  Note("TAV_TEST_DRIVER_OWNER", (unsigned long)(UINT_PTR)owner);
  RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, NULL);
  Note("TAV_TEST_DRIVER_OWNER", 99);  /* never reached */
}
#elif defined(TAV_DRIVER_FAULT)
__declspec(dllexport) void __stdcall ShowProperties(HWND owner) {
  Note("TAV_TEST_DRIVER_OWNER", (unsigned long)(UINT_PTR)owner);
  *(volatile int*)0 = 1;
  Note("TAV_TEST_DRIVER_OWNER", 99);
}
#elif defined(TAV_DRIVER_NO_ENTRY)
__declspec(dllexport) int __stdcall OtherEntry(void) { return 0; }
#endif
