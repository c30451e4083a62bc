// The library's main module: the module table and the load and unload notifications. The
// export functions themselves live with their modules (cipher/, store/); TAVKey70.def names
// them for the export table. Each module's header declares its load and unload work; this
// file alone puts them in order.
#include "TAVKey70.h"
#include "cipher/resultBuffers.h"
#include "forms/frmBase.h"
#include "platform/moduleTable.h"
#include "platform/system.h"
#include "store/unitKeyFileExports.h"
#include "translate/unitTranslate.h"

#ifdef _WIN32
#include <windows.h>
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

// In start-up order; shut-down runs in reverse. The window layer comes first: every form is
// shown through it. Of the modules only the settings dialog's has start-up work, making the
// one translator; the main module's own work is empty.
tav::Module g_modules[] = {
    {"windowLayer", tav::os::InstallWindowLayer, nullptr},
    {"unitTranslate", nullptr, tav::FreeTranslator},
    {"frmBase", nullptr, tav::ReleaseSystemMessageFont},
    {"frmBaseDialog", nullptr, nullptr},
    {"frmConfigProperties", tav::LoadTranslatorAtLoadTime, nullptr},
    {"unitPwd", nullptr, tav::ReleaseAllResultBuffers},
    {"unitKeyFile", nullptr, tav::unitKeyFile_Stop},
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
