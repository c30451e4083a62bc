// A seam for tests: makes a chosen step of ReplaceFileAtomically fail the way the operating
// system could, so that the promise "old file untouched, no new file left" can be checked
// for every step. Nothing in the library installs a hook; with none installed every step
// runs normally.
#pragma once

#include <functional>
#include <string>

namespace tav::files {

enum class SaveStep { Create, Write, Flush, Replace };

enum class SaveFault {
  None,        // the step runs normally
  Fail,        // the step fails as if the system call had returned an error
  ShortWrite,  // Write only: the system accepts half of the bytes and reports success
};

// Asked once per step with the step and the target path.
using SaveFaultHook = std::function<SaveFault(SaveStep step, const std::string& path)>;

// Installs hook (an empty one removes it) and returns the one installed before.
SaveFaultHook SetSaveFaultHook(SaveFaultHook hook);

// What the installed hook asks for at this step; None without a hook.
SaveFault InjectedSaveFault(SaveStep step, const std::string& path);

}  // namespace tav::files
