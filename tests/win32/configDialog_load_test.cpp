// The settings dialog opened and cancelled 500 times, as a host's settings command may be
// over a long day: GDI objects, windows and private memory must stay flat. A thread timer
// plays the user; it cancels each dialog once it is showing and the thread has nothing left
// to do (painted and idle).
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "dialogRobot.h"
#include "dllTestSupport.h"

namespace {

using tavtest::Dll;

// Objects in use. Windows counts them per process; Wine reports 0 there, so the live
// handles of this process are also counted by asking every slot of the handle tables (Wine accepts a
// handle without its generation bits). The larger of the two is taken.
struct GuiUse {
  long gdi = 0, windows = 0;
  SIZE_T privateBytes = 0;
};

GuiUse Measure() {
  GuiUse use;
  long gdiScan = 0, windowScan = 0;
  for (UINT_PTR slot = 0x10; slot < 0x10000; ++slot) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot))) ++gdiScan;
    // Window handles are shared by every program on the desktop; count only this one's, so
    // that programs running beside the test do not move the figure.
    DWORD owner = 0;
    if (IsWindow(reinterpret_cast<HWND>(slot)) && GetWindowThreadProcessId(reinterpret_cast<HWND>(slot), &owner) &&
        owner == GetCurrentProcessId())
      ++windowScan;
  }
  use.gdi = std::max<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiScan);
  use.windows = std::max<long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), windowScan);
  PROCESS_MEMORY_COUNTERS_EX c{};
  c.cb = sizeof c;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof c);
  // Wine leaves PrivateUsage at 0 but fills PagefileUsage, which Windows sets to the same.
  use.privateBytes = std::max(c.PrivateUsage, c.PagefileUsage);
  return use;
}

// ---- the user, played from a thread timer ----

int g_cancelled = 0;
void CALLBACK CancelWhenIdle(HWND, UINT, UINT_PTR, DWORD) {
  if (GetQueueStatus(QS_ALLINPUT) != 0) return;  // not idle yet: painting or input pending
  HWND dialog = tavtest::FindDialog();
  if (!dialog) return;
  HWND cancel = tavtest::Control(dialog, "btnCancel");
  if (!cancel) return;
  ++g_cancelled;
  PostMessageA(cancel, BM_CLICK, 0, 0);
  PostMessageA(dialog, WM_NULL, 0, 0);
}

class DialogLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    path_ = std::string(base) + "tav-dialog-load-" + std::to_string(GetCurrentProcessId()) + ".dat";
    std::string bytes(4096, '\0');
    bytes.replace(0, 4, "8000");
    HANDLE h = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
    ASSERT_EQ(dll_.InitConfigFile()(path_.c_str()), -1);
    timer_ = SetTimer(nullptr, 0, 10, CancelWhenIdle);
  }
  void TearDown() override {
    KillTimer(nullptr, timer_);
    DeleteFileA(path_.c_str());
  }
  // One open and cancel, on the page the cycle's number picks.
  bool Cycle(int i) {
    const int before = g_cancelled;
    const int result = (i % 2 ? dll_.ShowDriverProperties() : dll_.ShowConfigProperties())(nullptr);
    return result == 0 && g_cancelled == before + 1;
  }
  Dll dll_;
  std::string path_;
  UINT_PTR timer_ = 0;
};

TEST_F(DialogLoad, FiveHundredOpenCancelCyclesLeaveNothingBehind) {
  constexpr int kWarmUp = 20, kCycles = 500;
  int wrong = 0;
  for (int i = 0; i < kWarmUp; ++i) wrong += !Cycle(i);
  const GuiUse before = Measure();
  {
    // The figures must see what is kept, or the checks below could not fail.
    HWND kept = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HGDIOBJ pen = CreatePen(PS_SOLID, 1, 0);
    const GuiUse probe = Measure();
    EXPECT_GE(probe.windows, before.windows + 1) << "the window figure does not move";
    EXPECT_GE(probe.gdi, before.gdi + 1) << "the GDI figure does not move";
    DeleteObject(pen);
    DestroyWindow(kept);
  }
  for (int i = 0; i < kCycles; ++i) wrong += !Cycle(i);
  const GuiUse after = Measure();
  EXPECT_EQ(wrong, 0) << "cycles that were not shown and cancelled, or did not return 0";
  // A few objects may be made once by the system on the way (caches); a leak of one per
  // cycle would show as hundreds.
  EXPECT_LE(after.gdi, before.gdi + 5) << "GDI objects grew from " << before.gdi;
  EXPECT_LE(after.windows, before.windows + 2) << "windows grew from " << before.windows;
  EXPECT_LT(after.privateBytes, before.privateBytes + 2 * 1024 * 1024)
      << "private memory grew by " << (after.privateBytes - before.privateBytes) / 1024 << " KB";
  std::printf("[   INFO   ] GDI %ld -> %ld, windows %ld -> %ld, private %lu KB -> %lu KB\n", before.gdi, after.gdi,
              before.windows, after.windows, static_cast<unsigned long>(before.privateBytes / 1024),
              static_cast<unsigned long>(after.privateBytes / 1024));
}

}  // namespace
