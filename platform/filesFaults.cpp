/*
 * Holds one shared hook, consulted afresh at each call; the exchange returns the previous hook, so
 * a test can put it back afterwards.
 */
#include "platform/filesFaults.h"

#include <utility>

namespace tav::files {

namespace {
SaveFaultHook& InstalledHook() {
  static SaveFaultHook hook;
  return hook;
}
}  // namespace

SaveFaultHook SetSaveFaultHook(SaveFaultHook hook) {
  return std::exchange(InstalledHook(), std::move(hook));
}

SaveFault InjectedSaveFault(SaveStep step, const std::string& path) {
  const SaveFaultHook& hook = InstalledHook();
  return hook ? hook(step, path) : SaveFault::None;
}

}  // namespace tav::files
