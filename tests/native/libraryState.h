// The library's state for the whole process, put back as a fresh load of the library has it,
// so that no test sees what an earlier one left behind: the store's image and path, the
// translator with its language and language file, the cipher's random source and the file
// layer's fault hook. The native suites run in shuffled order, so a test that leans on an
// earlier one shows up as a failure under some seed.
//
// The window layer's runners are not part of it: a test installs one only for its own scope
// (and restores the one before), and on Windows the real ones are installed once per program.
#pragma once

#include <gtest/gtest.h>

#include "cipher/unitPwd.h"
#include "platform/files_faults.h"
#include "store/unitKeyFileExports.h"
#include "translate/unitTranslate.h"

namespace tavtest {

inline void ResetLibraryState() {
  tav::ConfigImage.fill(0);
  tav::ConfigFilePath.clear();
  tav::FreeTranslator();
  tav::SetRandomByteSource(nullptr);
  tav::files::SetSaveFaultHook({});
}

// The base of every fixture whose tests touch that state: reset before and after each test.
class LibraryState : public ::testing::Test {
 protected:
  void SetUp() override { ResetLibraryState(); }
  void TearDown() override { ResetLibraryState(); }
};

}  // namespace tavtest
