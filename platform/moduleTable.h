// Start-up and shut-down of the library's modules in a fixed order, each with a count: the
// start-up work runs on the first request only, the shut-down work when the count comes
// back to zero. A module whose work fails does not stop the others: loading the library
// must not fail for want of a settings or language file.
#pragma once

#include <span>

namespace tav {

struct Module {
  const char* name;
  void (*start)();  // may be null: no start-up work
  void (*stop)();   // may be null: no shut-down work
  int count = 0;
};

inline void StartModules(std::span<Module> modules) noexcept {
  for (Module& m : modules) {
    if (m.count++ != 0 || !m.start) continue;
    try {
      m.start();
    } catch (...) {
    }
  }
}

inline void StopModules(std::span<Module> modules) noexcept {
  for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
    if (it->count == 0 || --it->count != 0 || !it->stop) continue;
    try {
      it->stop();
    } catch (...) {
    }
  }
}

}  // namespace tav
