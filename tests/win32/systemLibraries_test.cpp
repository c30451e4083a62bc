// The system libraries only the dialog needs (common controls, common dialogs) as a host
// program meets them: not loaded with TAVKey70.dll, loaded by the first dialog call, and the
// dialog working again after the library is unloaded and loaded once more. A program of its
// own, so that no earlier dialog in the process has loaded them already.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "dialogRobot.h"
#include "dllTestSupport.h"
#include "tests/native/configBuilder.h"

namespace {

using namespace tavtest;

bool Loaded(const char* library) { return GetModuleHandleA(library) != nullptr; }

// One dialog call through the export, closed by the robot with the button given.
int ShowAndPress(const Dll& dll, const char* button) {
  return RunWith({Click(button)}, [&] { return dll.ShowConfigProperties()(nullptr); });
}

TEST(DialogLibraries, LoadedByTheFirstDialogCallNotByTheLibraryAndTheDialogWorksAfterAReload) {
  if (Loaded("comctl32.dll") || Loaded("comdlg32.dll")) GTEST_SKIP() << "this process has them already";
  TempFolder folder;
  const std::string path = folder.File("c.cfg");
  ConfigBuilder(0).Tag("8000").Kind(1, "MSS Microsoft SQL Server").WriteTo(path);
  {
    Dll dll;
    EXPECT_FALSE(Loaded("comctl32.dll"));
    EXPECT_FALSE(Loaded("comdlg32.dll"));
    ASSERT_EQ(dll.InitConfigFile()(path.c_str()), -1);
    EXPECT_NE(dll.EncryptPwd()("x")[0], '\0');
    EXPECT_FALSE(Loaded("comctl32.dll")) << "the calls without a dialog need neither";
    EXPECT_EQ(ShowAndPress(dll, "btnCancel"), 0);
    EXPECT_TRUE(Loaded("comctl32.dll"));
    EXPECT_TRUE(Loaded("comdlg32.dll"));
  }
  Dll again;
  ASSERT_EQ(again.InitConfigFile()(path.c_str()), -1);
  EXPECT_EQ(ShowAndPress(again, "btnOk"), -1);
}

}  // namespace
