// The library's main module: the module table and the load and unload notifications. The
// export functions themselves live with their modules (cipher/, store/); TAVKey70.def names
// them for the export table.
#include "TAVKey70.h"
#include "lib/modules.h"
#include "platform/moduleTable.h"

#ifdef _WIN32
#include <windows.h>

#include "cipher/resultBuffers.h"
#endif

namespace {

// The list of exports. The functions live in the modules' static libraries; naming them here
// makes the linker keep them.
[[gnu::used]] const void* const g_exports[] = {
    reinterpret_cast<const void*>(&InitConfigFile),       reinterpret_cast<const void*>(&ReadDB),
    reinterpret_cast<const void*>(&ReadDriver),           reinterpret_cast<const void*>(&ShowConfigProperties),
    reinterpret_cast<const void*>(&ShowDriverProperties), reinterpret_cast<const void*>(&EncryptPwd),
    reinterpret_cast<const void*>(&DecryptPwd),           reinterpret_cast<const void*>(&ComparePwd),
};

// In start-up order; shut-down runs in reverse. The main module's own work is empty.
tav::Module g_modules[] = {
    {"unitTranslate", tav::unitTranslate_Start, tav::unitTranslate_Stop},
    {"frmBase", tav::frmBase_Start, tav::frmBase_Stop},
    {"frmBaseDialog", tav::frmBaseDialog_Start, tav::frmBaseDialog_Stop},
    {"frmConfigProperties", tav::frmConfigProperties_Start, tav::frmConfigProperties_Stop},
    {"unitPwd", tav::unitPwd_Start, tav::unitPwd_Stop},
    {"unitKeyFile", tav::unitKeyFile_Start, tav::unitKeyFile_Stop},
    {"TAVKey70", nullptr, nullptr},
};

void LibraryLoaded() { tav::StartModules(g_modules); }
void LibraryUnloading() { tav::StopModules(g_modules); }

}  // namespace

#ifdef _WIN32

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      LibraryLoaded();
      break;
    case DLL_THREAD_DETACH:
      tav::ReleaseThreadResultBuffers();
      break;
    case DLL_PROCESS_DETACH:
      LibraryUnloading();
      break;
  }
  return TRUE;
}

#else

__attribute__((constructor)) static void OnLoad() { LibraryLoaded(); }
__attribute__((destructor)) static void OnUnload() { LibraryUnloading(); }

#endif
