// The store's exports called again and again the way a long-running host does: the file is
// opened and closed by every load, so no handle and no memory may build up, on the main path
// (a current file), on the migration path (an older file rewritten every time) and on the
// error path (a file another program holds open).
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "dllTestSupport.h"

namespace {

using tavtest::Dll;

// Handles in use. Windows counts them; Wine reports 0 there, but hands out the lowest free
// slot of the handle table, so the value a fresh handle gets rises with every handle that is
// left open. Both are taken, and both must stay flat.
struct HandleUse {
  DWORD count = 0;
  std::uintptr_t nextFree = 0;
  bool operator<=(const HandleUse& other) const { return count <= other.count && nextFree <= other.nextFree; }
};

HandleUse Handles() {
  HandleUse use;
  GetProcessHandleCount(GetCurrentProcess(), &use.count);
  HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  use.nextFree = reinterpret_cast<std::uintptr_t>(probe);
  CloseHandle(probe);
  return use;
}

SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX c{};
  c.cb = sizeof c;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof c);
  // Wine leaves PrivateUsage at 0 but fills PagefileUsage, which Windows sets to the same.
  return std::max(c.PrivateUsage, c.PagefileUsage);
}

std::string TempFolder() {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  std::string folder = std::string(base) + "tav-load-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

int EntriesIn(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
  int n = 0;
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    if (std::string(data.cFileName) != "." && std::string(data.cFileName) != "..") ++n;
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return n;
}

// A file of the given format tag whose record 1 has the kind "ORA" in the right form for
// that tag (plain for "8000", byte-wise enciphered for "7000") and slot 1 a name in use.
std::string ConfigFile(const Dll& dll, const char* tag) {
  std::string bytes(4096, '\0');
  bytes.replace(0, 4, tag);
  const bool older = std::string(tag) == "7000";
  // The byte-wise form has the plain text's length (plus one for an odd length), so the
  // library's own decoder turns the stored text back: decoding is its own inverse here.
  auto stored = [&](const std::string& plain) { return older ? std::string(dll.DecryptPwd()(plain.c_str())) : plain; };
  const std::string kind = stored("ORA1"), name = stored("card.dll");
  bytes.replace(1024, kind.size(), kind);
  bytes.replace(1024 + 32, 32, dll.EncryptPwd()("db-server"));
  bytes.replace(2048, name.size(), name);
  bytes.replace(2048 + 28, 4, "\xFF\xFF\xFF\xFF");
  return bytes;
}

struct Reads {
  char kind[33], server[33], database[33], login[33], password[33], driver[29];
};

class StoreLoad : public ::testing::Test {
 protected:
  void TearDown() override {
    DeleteFileA(path_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  // Runs `rounds` rounds of InitConfigFile, ReadDB and ReadDriver and checks each; handles
  // and private memory are taken after `warmUp` rounds and again at the end.
  void Hammer(int rounds, int expectedInit, bool expectValues, int warmUp = 100) {
    auto init = dll_.InitConfigFile();
    auto readDB = dll_.ReadDB();
    auto readDriver = dll_.ReadDriver();
    long wrong = 0;
    auto round = [&] {
      Reads r{};
      if (init(path_.c_str()) != expectedInit) ++wrong;
      if (readDB(1, r.kind, r.server, r.database, r.login, r.password) != -1) ++wrong;
      if (readDriver(1, r.driver) != -1) ++wrong;
      if (expectValues && (std::string(r.kind) != "ORA1" || std::string(r.server) != "db-server" ||
                           std::string(r.driver) != "card.dll"))
        ++wrong;
    };
    for (int i = 0; i < warmUp; ++i) round();
    const HandleUse handlesBefore = Handles();
    {  // The measure must see a handle left open, or "flat" would mean nothing.
      HANDLE open = CreateEventA(nullptr, FALSE, FALSE, nullptr);
      EXPECT_FALSE(Handles() <= handlesBefore);
      CloseHandle(open);
    }
    const SIZE_T memoryBefore = PrivateBytes();
    for (int i = 0; i < rounds; ++i) round();
    EXPECT_EQ(wrong, 0) << "rounds with an unexpected result";
    EXPECT_TRUE(Handles() <= handlesBefore) << "handles grew over " << rounds << " rounds";
    EXPECT_LT(PrivateBytes(), memoryBefore + 256 * 1024) << "private memory grew over " << rounds << " rounds";
    EXPECT_EQ(EntriesIn(folder_), 1) << "files left beside the configuration file";
  }

  Dll dll_;
  std::string folder_ = TempFolder();
  std::string path_ = folder_ + "config.dat";
};

TEST_F(StoreLoad, CurrentFileTenThousandTimes) {
  WriteBytes(path_, ConfigFile(dll_, "8000"));
  Hammer(10000, -1, true);
}

TEST_F(StoreLoad, OlderFileMigratedAndRewrittenEveryTime) {
  const std::string older = ConfigFile(dll_, "7000");
  auto init = dll_.InitConfigFile();
  auto readDB = dll_.ReadDB();
  long wrong = 0;
  HandleUse handlesBefore;
  for (int i = 0; i < 1100; ++i) {
    if (i == 100) handlesBefore = Handles();
    WriteBytes(path_, older);
    Reads r{};
    if (init(path_.c_str()) != -1) ++wrong;
    if (readDB(1, r.kind, r.server, r.database, r.login, r.password) != -1 || std::string(r.kind) != "ORA1" ||
        std::string(r.server) != "db-server")
      ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(Handles() <= handlesBefore);
  EXPECT_EQ(EntriesIn(folder_), 1) << "temporary files left by the rewrites";
}

// Another program holds the file open without sharing: every load fails cleanly, and the
// image keeps what the last good load put there. Each load waits out the hold for about a
// quarter of a second, opening the file again and again, before it gives up; fewer rounds
// than above therefore try as many failing opens.
TEST_F(StoreLoad, LockedFileFailsEveryTimeWithoutLeaking) {
  WriteBytes(path_, ConfigFile(dll_, "8000"));
  ASSERT_EQ(dll_.InitConfigFile()(path_.c_str()), -1);
  HANDLE lock = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const DWORD start = GetTickCount();
  Hammer(40, 0, true, 10);
  EXPECT_GE(GetTickCount() - start, 50u * 200u) << "every failing load waits for the hold to end";
  CloseHandle(lock);
}

}  // namespace
