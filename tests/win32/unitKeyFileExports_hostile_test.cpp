// Hostile configuration paths as a host program can hand them over on Windows: a folder, the
// device names, a file another program holds open, and a file that vanishes and comes back
// while the library looks at it. Every call must come back (no read from a console or a
// port that never ends), with -1 or 0 as the rules say, and nothing at the path may be lost.
//
// Where no file exists the settings dialog opens; a thread timer plays the user and cancels
// or confirms it, so these tests need a display (xvfb-run) as the dialog tests do.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "dialogRobot.h"
#include "dllTestSupport.h"

namespace {

using tavtest::Dll;

std::string TempFolder() {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  static int counter = 0;
  std::string folder = std::string(base) + "tav-hostile-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(counter++) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD put = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

std::string ReadBytes(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes(1 << 16, '\0');
  DWORD got = 0;
  ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  bytes.resize(got);
  return bytes;
}

int EntriesIn(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do {
    if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0) ++n;
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return n;
}

// ---- the user of the settings dialog, played from a thread timer ----

struct DialogUser {
  bool confirm = false;
  int handled = 0;
};
DialogUser* g_user = nullptr;
void CALLBACK PlayUser(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = tavtest::FindDialog();
  if (!dialog || !g_user) return;
  if (HWND button = tavtest::Control(dialog, g_user->confirm ? "btnOk" : "btnCancel")) {
    ++g_user->handled;
    PostMessageA(button, BM_CLICK, 0, 0);
  } else {
    PostMessageA(dialog, WM_COMMAND, g_user->confirm ? IDOK : IDCANCEL, 0);
  }
  PostMessageA(dialog, WM_NULL, 0, 0);
}

// Answers every settings dialog that opens on this thread while it lives.
class PlayedUser {
 public:
  explicit PlayedUser(bool confirm) {
    user_.confirm = confirm;
    g_user = &user_;
    timer_ = SetTimer(nullptr, 0, 10, PlayUser);
  }
  ~PlayedUser() {
    KillTimer(nullptr, timer_);
    g_user = nullptr;
  }
  int handled() const { return user_.handled; }

 private:
  DialogUser user_;
  UINT_PTR timer_;
};

// ---- the fixture ----

class HostilePaths : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* name : {"config.dat", "aside.dat"}) DeleteFileA((folder_ + name).c_str());
    RemoveDirectoryA((folder_ + "sub").c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  std::string CurrentFile(const char* server) {
    std::string bytes(4096, '\0');
    bytes.replace(0, 4, "8000");
    bytes.replace(1024, 4, "ORA1");
    bytes.replace(1024 + 32, 32, dll_.EncryptPwd()(server));
    return bytes;
  }
  std::string Server() {
    char t[5][33] = {};
    EXPECT_EQ(dll_.ReadDB()(1, t[0], t[1], t[2], t[3], t[4]), -1);
    return t[1];
  }
  Dll dll_;
  std::string folder_ = TempFolder();
};

TEST_F(HostilePaths, FolderAtThePathIsNoFile) {
  const std::string path = folder_ + "sub";
  CreateDirectoryA(path.c_str(), nullptr);
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "prompt confirmed" : "prompt cancelled");
    PlayedUser user(confirm);
    EXPECT_EQ(dll_.InitConfigFile()(path.c_str()), 0);
    EXPECT_EQ(dll_.ShowConfigProperties()(nullptr), 0) << "a folder cannot be saved over";
    DWORD attributes = GetFileAttributesA(path.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(EntriesIn(folder_), 1) << "nothing may be left beside the folder";
    EXPECT_EQ(EntriesIn(path + "\\"), 0) << "nothing may be written into the folder";
  }
}

// One InitConfigFile call on a thread of its own, with a user who answers the dialog there.
struct DeviceCall {
  const Dll* dll;
  std::string path;
  bool confirm;
  int result = 1;
  static DWORD WINAPI Run(LPVOID self) {
    auto* call = static_cast<DeviceCall*>(self);
    PlayedUser user(call->confirm);
    call->result = call->dll->InitConfigFile()(call->path.c_str());
    return 0;
  }
};

// Device names reach devices, not files, wherever they stand in a path. None of them may be
// read as a configuration file (a console or a serial port would never end the read), and a
// confirmed prompt must not write to one.
TEST_F(HostilePaths, DeviceNamesAreNoFiles) {
  const std::string devices[] = {"NUL", "CON", "AUX", "COM1", "LPT1", "\\\\.\\NUL", folder_ + "NUL",
                                 folder_ + "con.dat"};
  for (const std::string& device : devices) {
    for (bool confirm : {false, true}) {
      SCOPED_TRACE(device + (confirm ? ", prompt confirmed" : ", prompt cancelled"));
      // On a thread of its own, so that a call that never returns fails the test instead of
      // hanging it; the dialog, if one opens, runs on that thread too.
      DeviceCall call{&dll_, device, confirm};
      HANDLE thread = CreateThread(nullptr, 0, &DeviceCall::Run, &call, 0, nullptr);
      ASSERT_NE(thread, nullptr);
      const bool returned = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
      if (!returned) TerminateThread(thread, 1);  // the library's state is lost; the next case starts over
      CloseHandle(thread);
      EXPECT_TRUE(returned) << "InitConfigFile did not come back within 10 s";
      if (!returned) continue;
      EXPECT_EQ(call.result, 0);
      EXPECT_EQ(EntriesIn(folder_), 0);
    }
  }
}

// Another program holds the file open without sharing: loading and saving fail cleanly, and
// once it lets go the file is exactly as it was.
TEST_F(HostilePaths, LockedFileFailsCleanlyAndKeepsItsBytes) {
  const std::string path = folder_ + "config.dat";
  const std::string bytes = CurrentFile("locked-server");
  WriteBytes(path, bytes);
  ASSERT_EQ(dll_.InitConfigFile()(path.c_str()), -1);
  HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  {
    PlayedUser user(true);
    EXPECT_EQ(dll_.InitConfigFile()(path.c_str()), 0);
    EXPECT_EQ(Server(), "locked-server") << "the image keeps the last good load";
    EXPECT_EQ(dll_.ShowConfigProperties()(nullptr), 0);
  }
  CloseHandle(lock);
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(EntriesIn(folder_), 1) << "temporary file left";
}

// The file is renamed away and back by another thread while the host loads it again and
// again. A load that reports -1 must have loaded the file's values; the file survives.
TEST_F(HostilePaths, FileThatVanishesAndReturnsDuringLoads) {
  const std::string path = folder_ + "config.dat", aside = folder_ + "aside.dat";
  const std::string bytes = CurrentFile("from-file");
  WriteBytes(path, bytes);
  PlayedUser user(false);
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    while (!stop) {
      MoveFileA(path.c_str(), aside.c_str());
      MoveFileA(aside.c_str(), path.c_str());
    }
  });
  int loaded = 0, failed = 0, wrong = 0;
  for (int i = 0; i < 300; ++i) {
    const int result = dll_.InitConfigFile()(path.c_str());
    const std::string server = Server();
    if (result == -1) {
      ++loaded;
      if (server != "from-file") ++wrong;
    } else if (result == 0) {
      ++failed;
      if (server != "from-file" && !server.empty()) ++wrong;
    } else {
      ++wrong;
    }
  }
  stop = true;
  flipper.join();
  EXPECT_EQ(wrong, 0) << "loads reported -1 without the file's values, or another result";
  EXPECT_GT(loaded, 0);
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(EntriesIn(folder_), 1);
  std::printf("[   INFO   ] %d loads, %d clean failures, %d prompts answered\n", loaded, failed, user.handled());
}

}  // namespace
