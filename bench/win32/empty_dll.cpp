// A DLL with nothing in it, built with the same toolchain and flags as TAVKey70.dll: the
// baseline for what loading and unloading a library costs before it does any work.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
