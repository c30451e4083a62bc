// The dialog's system libraries, found at the first dialog call.
//
// They are kept, never released. Releasing them when this library is unloaded would mean
// calling FreeLibrary from the process-detach notification, under the loader lock and, at
// process exit, after the libraries may have been detached already: not allowed there.
// Releasing them after each dialog call would make every call load them again, and the
// common dialogs may leave work behind them that outlives the call (shell objects cached for
// the thread, worker threads), whose code must not be unmapped under it. Keeping them costs
// nothing to a host that never opens the dialog, and one that did has paid for them
// already; the reference belongs to the process, so a reload of this library only counts up.
#include "platform/win32/systemLibraries.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace tav::win32 {
namespace {

// A library held by this code: given back if the table cannot be completed.
class LibraryReference {
 public:
  explicit LibraryReference(const char* name) : module_(LoadLibraryA(name)) {
    if (!module_) throw std::runtime_error(std::string("cannot load ") + name);
  }
  ~LibraryReference() {
    if (module_) FreeLibrary(module_);
  }
  LibraryReference(const LibraryReference&) = delete;
  LibraryReference& operator=(const LibraryReference&) = delete;
  HMODULE get() const { return module_; }
  // From now on the process keeps the library.
  void Keep() { module_ = nullptr; }

 private:
  HMODULE module_;
};

template <class Fn>
void Find(HMODULE library, const char* name, Fn& slot) {
  FARPROC found = GetProcAddress(library, name);
  if (!found) throw std::runtime_error(std::string("the system has no ") + name);
  static_assert(sizeof slot == sizeof found);
  std::memcpy(&slot, &found, sizeof slot);
}

SystemFunctions Load() {
  LibraryReference controls("comctl32.dll");
  LibraryReference dialogs("comdlg32.dll");
  SystemFunctions f{};
  Find(controls.get(), "InitCommonControlsEx", f.InitCommonControlsEx);
  Find(controls.get(), "ImageList_Create", f.ImageList_Create);
  Find(controls.get(), "ImageList_AddMasked", f.ImageList_AddMasked);
  Find(controls.get(), "ImageList_DrawEx", f.ImageList_DrawEx);
  Find(controls.get(), "ImageList_Destroy", f.ImageList_Destroy);
  Find(dialogs.get(), "GetOpenFileNameA", f.GetOpenFileNameA);
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  if (!f.InitCommonControlsEx(&classes)) throw std::runtime_error("cannot register the common controls");
  controls.Keep();
  dialogs.Keep();
  return f;
}

}  // namespace

const SystemFunctions& DialogFunctions() {
  // Made once, by whichever thread comes first; a failed load leaves it to the next call.
  // Plain function pointers: nothing runs for it at unload.
  static const SystemFunctions functions = Load();
  return functions;
}

}  // namespace tav::win32
