// The store's exports as a host program meets them: TAVKey70.dll loaded afresh for each test,
// InitConfigFile, ReadDB and ReadDriver called through stdcall pointers, fixture files written
// with the ANSI file functions so that paths in the system code page (GBK here) are used
// exactly as a host passes them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../native/configBuilder.h"
#include "dllTestSupport.h"

namespace {

using tav::DBRecordTexts;
using tavtest::ConfigBuilder;
using tavtest::Credential;
using tavtest::OlderCipher;
using tavtest::SameBytes;

// Each test writes a file with PutA, hands its path to Init, then compares the result, the records
// and slots served, and the bytes and entries left on disk. Both parts of the outcome matter,
// because a call may return 0 and still change what is served. The library keeps its image and
// path from one Init to the next, so the order of calls within a test is part of the case. Reads
// go through ReadRecord and ReadSlot, whose prefilled buffers show what the library wrote. A
// result of -1 means success and 0 failure.
const std::string kDefaultKind = "MSS Microsoft SQL Server";
// Fills output buffers before a read. It is a plain char like the buffer elements, so comparing
// them works whether char is signed or not.
constexpr char kSentinel = '\xCC';

// ---- ANSI file helpers ----

struct HandleCloser {
  void operator()(HANDLE h) const {
    // unique_ptr skips its deleter only for null, and a failed CreateFileA gives
    // INVALID_HANDLE_VALUE, which is not null, so it has to be filtered here.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// A failed open comes back as a holder of INVALID_HANDLE_VALUE, so callers compare get() with that
// value; testing the pointer for null would miss it.
UniqueHandle OpenA(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return UniqueHandle(CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Replaces whatever stood at the path. The handle closes on return, which ends the exclusive
// access before the library opens the file. A failed ASSERT leaves only this function, not the
// calling test.
void PutA(const std::string& path, const std::string& bytes) {
  UniqueHandle file = OpenA(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file.get(), INVALID_HANDLE_VALUE) << "cannot create " << path;
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

// Returns the whole file, or a marker text that equals no expected content. A file of 5000 bytes
// takes reads of 4096 and 904 bytes, and a third that gets 0 ends the loop.
std::string GetA(const std::string& path) {
  UniqueHandle file = OpenA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (file.get() == INVALID_HANDLE_VALUE) return "<cannot open>";
  std::string content;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) content.append(chunk, got);
  return content;
}

// A fresh folder under the temporary folder, removed with its content at the end.
class AnsiFolder {
 public:
  explicit AnsiFolder(const std::string& leaf = "tav-store") {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int counter = 0;
    // The counter is shared by all instances, so a test holding two folders gets two names, and
    // the process id separates test programs running at once. The closing backslash lets File and
    // RemoveTree append names directly.
    path_ = std::string(temp) + leaf + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + "\\";
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~AnsiFolder() { RemoveTree(path_); }
  AnsiFolder(const AnsiFolder&) = delete;
  AnsiFolder& operator=(const AnsiFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }
  // Names come in the order the file system gives them, and a search that cannot start yields an
  // empty list.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path_ + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  }

 private:
  // Works depth first, since RemoveDirectoryA removes only empty folders. The argument must end in
  // a backslash, because the pattern and the names are appended as they are.
  static void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name = found.cFileName;
        // In a do-while loop, continue goes to the condition, so FindNextFileA still advances the
        // search.
        if (name == "." || name == "..") continue;
        std::string full = dir + name;
        // DeleteFileA refuses read-only files, and one of the tests leaves its file in that state.
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(full + "\\");
        else
          DeleteFileA(full.c_str());
      } while (FindNextFileA(search, &found));
      // The search handle keeps the folder in use, so it is closed before the folder itself is
      // removed.
      FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
  }
  std::string path_;
};

// ---- The library under test ----

// InitConfigFile shows the settings dialog when no file exists. This closes every window the
// thread shows, as the close box would, so that such a prompt comes back cancelled. The
// thread timer runs inside the dialog's modal loop; with no dialog it never fires.
class CancelPrompts {
 public:
  // Without a window the system picks the timer's id, and KillTimer needs that returned value. The
  // timer belongs to the creating thread, the one on which the tests call Init.
  CancelPrompts() : timer_(SetTimer(nullptr, 0, 100, &Tick)) {}
  ~CancelPrompts() { KillTimer(nullptr, timer_); }
  CancelPrompts(const CancelPrompts&) = delete;
  CancelPrompts& operator=(const CancelPrompts&) = delete;

 private:
  static BOOL CALLBACK CloseVisible(HWND window, LPARAM) {
    // Posting rather than sending lets the timer callback return before the dialog handles the
    // close. Hidden windows of the thread are left alone.
    if (IsWindowVisible(window)) PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), &CloseVisible, 0); }
  UINT_PTR timer_;
};

// Members are built in the order declared and destroyed in reverse: the timer stops first, then
// the folder goes, and the library is unloaded last.
class StoreExports : public ::testing::Test {
 protected:
  // A fresh load per test: the library's image and path start empty.
  tavtest::Dll dll_;
  // These pointers lead into the loaded module, so dll_ must stay declared above them. A missing
  // export throws here, before the test body runs.
  tavtest::InitConfigFileFn Init = dll_.InitConfigFile();
  tavtest::ReadDBFn ReadDB = dll_.ReadDB();
  tavtest::ReadDriverFn ReadDriver = dll_.ReadDriver();
  AnsiFolder folder_;
  CancelPrompts cancel_;

  struct DBRead {
    int result;
    DBRecordTexts texts;
    bool untouched;     // no byte of any buffer written
    bool withinBounds;  // nothing written past byte 33 of any buffer
  };
  // Calls ReadDB with five buffers of 64 bytes. A text may take 32 characters and a terminator,
  // offsets 0 to 32, so offsets 33 to 63 must still hold the sentinel.
  DBRead ReadRecord(int index) {
    std::vector<std::vector<char>> b(5, std::vector<char>(64, kSentinel));
    DBRead r{};
    r.result = ReadDB(index, b[0].data(), b[1].data(), b[2].data(), b[3].data(), b[4].data());
    // Both flags start true and are narrowed buffer by buffer, so a single bad buffer is enough to
    // clear them.
    r.untouched = r.withinBounds = true;
    for (const auto& buffer : b) {
      r.untouched = r.untouched && std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == kSentinel; });
      r.withinBounds = r.withinBounds && std::all_of(buffer.begin() + 33, buffer.end(), [](char c) { return c == kSentinel; });
    }
    // After a refused call the buffers may hold no terminator at all, and reading them as strings
    // would run past their end. The texts then stay empty.
    if (r.result == -1) r.texts = {b[0].data(), b[1].data(), b[2].data(), b[3].data(), b[4].data()};
    return r;
  }
  struct DriverRead {
    int result;
    std::string name;
    bool untouched, withinBounds;
  };
  // Same method as ReadRecord, with a limit of 28 characters and a terminator: offsets 29 to 63
  // must keep the sentinel. The name stays empty unless the call returns -1.
  DriverRead ReadSlot(int index) {
    std::vector<char> b(64, kSentinel);
    DriverRead r{};
    r.result = ReadDriver(index, b.data());
    r.untouched = std::all_of(b.begin(), b.end(), [](char c) { return c == kSentinel; });
    r.withinBounds = std::all_of(b.begin() + 29, b.end(), [](char c) { return c == kSentinel; });
    if (r.result == -1) r.name = b.data();
    return r;
  }
};

// Built once: the credentials carry random filler.
const ConfigBuilder& OlderFile() {
  // OlderFileMigrated copies this one instance, so the credential bytes agree in both; a second
  // build would differ in its filler.
  static const ConfigBuilder b = [] {
    ConfigBuilder older(0x5A);
    older.Tag("7000").Kind(1, OlderCipher("MSS Microsoft SQL Server")).Kind(2, OlderCipher("two")).Credentials(1, "srv", "db", "sa", "pw");
    // Slot 3 gets 'a' + 3, hence "dd.dll", and slot 26 wraps round to "da.dll". Odd slots are
    // switched on and even ones off.
    for (int slot = 1; slot <= 32; ++slot) older.Slot(slot, OlderCipher("d" + std::string(1, static_cast<char>('a' + slot % 26)) + ".dll"), slot % 2 ? 0xFFFFFFFF : 0);
    for (int k = 0; k < 31; ++k) older.Reserved(k, OlderCipher("res"));
    return older;
  }();
  return b;
}

// The bytes expected on disk after a migration: the new tag, with kinds, slot names and reserved
// fields in plain text. What is not overwritten here, such as the credentials, must survive
// unchanged.
ConfigBuilder OlderFileMigrated() {
  ConfigBuilder b = OlderFile();
  b.Tag("8000").Kind(1, "MSS Microsoft SQL Server").Kind(2, "two");
  // The name formula has to match the one in OlderFile, or the byte comparisons fail.
  for (int slot = 1; slot <= 32; ++slot) b.Name(slot, "d" + std::string(1, static_cast<char>('a' + slot % 26)) + ".dll");
  for (int k = 0; k < 31; ++k) b.Reserved(k, "res");
  return b;
}

const DBRecordTexts kMigratedRecord1{kDefaultKind, "srv", "db", "sa", "pw"};

TEST_F(StoreExports, NothingIsServedBeforeAPathIsSet) {
  const DBRead db = ReadRecord(1);
  EXPECT_EQ(db.result, 0);
  EXPECT_TRUE(db.untouched);
  const DriverRead drv = ReadSlot(1);
  EXPECT_EQ(drv.result, 0);
  EXPECT_TRUE(drv.untouched);
}

TEST_F(StoreExports, CurrentFileIsServedWithinTheBuffersBounds) {
  const std::string file = folder_.File("cfg.dat");
  // The 32-byte kind and the 28-byte slot name take 33 and 29 bytes with their terminators, so one
  // byte more would show in withinBounds.
  PutA(file, ConfigBuilder(0x5A)
                 .Tag("8000")
                 .Kind(1, std::string(32, 'K'))
                 .Cipher(1, Credential::Server, std::string(31, 'A'))  // byte-wise: decodes to 32 bytes
                 .Credentials(2, "server2", "db2", "login2", "pw2")
                 .Kind(2, "two")
                 .Slot(1, std::string(28, 'N'), 0xFFFFFFFF)
                 .Slot(2, "off.dll", 0)
                 .Slot(32, "last.dll", 1)
                 .Bytes());
  ASSERT_EQ(Init(file.c_str()), -1);

  DBRead db = ReadRecord(1);
  ASSERT_EQ(db.result, -1);
  EXPECT_EQ(db.texts.kind, std::string(32, 'K'));
  EXPECT_EQ(db.texts.server.size(), 32u);
  EXPECT_TRUE(db.withinBounds);
  db = ReadRecord(2);
  EXPECT_EQ(db.texts, (DBRecordTexts{"two", "server2", "db2", "login2", "pw2"}));

  struct SlotCase {
    int index;
    int result;
    std::string name;
  };
  // Slot 2 exists but is switched off, so the call succeeds with an empty name. Indexes 0, 33 and
  // -1 lie outside 1 to 32 and are refused.
  const SlotCase slots[] = {{1, -1, std::string(28, 'N')}, {2, -1, ""}, {32, -1, "last.dll"}, {0, 0, ""}, {33, 0, ""}, {-1, 0, ""}};
  for (const SlotCase& c : slots) {
    const DriverRead drv = ReadSlot(c.index);
    EXPECT_EQ(drv.result, c.result) << c.index;
    EXPECT_EQ(drv.name, c.name) << c.index;
    EXPECT_TRUE(drv.withinBounds) << c.index;
    // A successful call writes at least a terminator, so only refused ones can leave the buffer
    // untouched.
    if (c.result == 0) {
      EXPECT_TRUE(drv.untouched) << c.index;
    }
  }
  // Only records 1 and 2 exist. INT_MAX adds the extreme at which arithmetic on the index could
  // overflow.
  for (int index : {0, 3, -1, INT_MAX}) {
    db = ReadRecord(index);
    EXPECT_EQ(db.result, 0) << index;
    EXPECT_TRUE(db.untouched) << index;
  }
}

TEST_F(StoreExports, OlderFileIsMigratedAndRewritten) {
  const std::string file = folder_.File("cfg.dat");
  PutA(file, OlderFile().Bytes());
  ASSERT_EQ(Init(file.c_str()), -1);
  // The file on disk is compared here and the image in memory below, since either could be
  // migrated without the other.
  EXPECT_TRUE(SameBytes(GetA(file), OlderFileMigrated().Bytes()));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"cfg.dat"});
  EXPECT_EQ(ReadRecord(1).texts, kMigratedRecord1);
  EXPECT_EQ(ReadSlot(3).name, "dd.dll");
}

TEST_F(StoreExports, MissingFileLeavesTheDefaultImageAndWritesNothing) {
  const std::string file = folder_.File("missing.dat");
  // The settings dialog opens during this call and cancel_ closes it, which gives the 0.
  EXPECT_EQ(Init(file.c_str()), 0);
  EXPECT_TRUE(folder_.Entries().empty());
  // Unlike before the first Init, a path is now set, so the default image is served although Init
  // returned 0.
  EXPECT_EQ(ReadRecord(1).texts, (DBRecordTexts{kDefaultKind, "", "", "", ""}));
  EXPECT_EQ(ReadRecord(2).result, -1);
  EXPECT_EQ(ReadSlot(5).result, -1);

  EXPECT_EQ(Init(""), 0);
  EXPECT_EQ(ReadRecord(1).result, 0) << "the empty path clears the path";
}

TEST_F(StoreExports, FolderAtThePathIsNoFile) {
  const std::string dir = folder_.File("cfg.dat");
  CreateDirectoryA(dir.c_str(), nullptr);
  // The result matches that of a missing file: 0, with the default image served.
  EXPECT_EQ(Init(dir.c_str()), 0);
  EXPECT_EQ(ReadRecord(1).texts.kind, kDefaultKind);
  EXPECT_NE(GetFileAttributesA(dir.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// The three loads build on each other. The 100 bytes of b replace only the start of the image, so
// the second kind from a shows through until c brings its own.
TEST_F(StoreExports, ShorterFileIsLaidOverTheImageAndLongerOneCut) {
  const std::string a = folder_.File("a.dat"), b = folder_.File("b.dat"), c = folder_.File("c.dat");
  const ConfigBuilder fileA = ConfigBuilder(0x41).Tag("8000").Kind(2, "from A");
  PutA(a, fileA.Bytes());
  PutA(b, ConfigBuilder(0x42).Tag("8000").Length(100).Bytes());
  PutA(c, ConfigBuilder(0x43).Tag("8000").Kind(2, "from C").Length(5000).Bytes());
  ASSERT_EQ(Init(a.c_str()), -1);
  ASSERT_EQ(Init(b.c_str()), -1);
  EXPECT_EQ(ReadRecord(2).texts.kind, "from A") << "bytes from 100 on are still A's";
  ASSERT_EQ(Init(c.c_str()), -1);
  EXPECT_EQ(ReadRecord(2).texts.kind, "from C");
  EXPECT_EQ(GetA(c).size(), 5000u) << "loading alone does not rewrite";
}

// 0x81 0x5C is one GBK character whose second byte is the backslash.
TEST_F(StoreExports, PathInTheSystemCodePageIsUsedAsGiven) {
  ASSERT_EQ(GetACP(), 936u) << "run with LC_ALL=zh_CN.GBK";
  AnsiFolder gbk("\xC5\xE4\xD6\xC3\x81\x5C");  // a folder name ending in that character
  // A search for the last backslash byte by byte would split this name after 0x81 and take ".dat"
  // for the file name, so the rewrite would miss the folder.
  const std::string file = gbk.File("\xB2\xCE\xCA\xFD\x81\x5C.dat");
  PutA(file, OlderFile().Bytes());
  ASSERT_EQ(Init(file.c_str()), -1);
  EXPECT_TRUE(SameBytes(GetA(file), OlderFileMigrated().Bytes()));
  EXPECT_EQ(gbk.Entries().size(), 1u) << "the rewrite went through a temporary file beside it";
  EXPECT_EQ(ReadRecord(1).texts, kMigratedRecord1);
}

TEST_F(StoreExports, PathLongerThanMaxPathFailsCleanly) {
  // MAX_PATH is 260, and the folder's own length comes on top. The 40000 case also exceeds the
  // 32767 characters that Windows allows in extended paths.
  for (std::size_t extra : {std::size_t{MAX_PATH}, std::size_t{1000}, std::size_t{40000}}) {
    const std::string file = folder_.File(std::string(extra, 'p'));
    EXPECT_EQ(Init(file.c_str()), 0) << extra;
    EXPECT_EQ(ReadRecord(1).texts.kind, kDefaultKind) << extra;
  }
}

TEST_F(StoreExports, FileHeldExclusivelyGivesZeroAndKeepsTheImage) {
  const std::string loaded = folder_.File("loaded.dat"), locked = folder_.File("locked.dat");
  PutA(loaded, ConfigBuilder().Tag("8000").Kind(1, "loaded").Bytes());
  PutA(locked, ConfigBuilder().Tag("8000").Kind(1, "locked").Bytes());
  ASSERT_EQ(Init(loaded.c_str()), -1);
  // Share mode 0 makes further opens fail while the holder lives. It is a local, so it closes
  // before the fixture removes the folder.
  UniqueHandle holder = OpenA(locked, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(holder.get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Init(locked.c_str()), 0);
  // A file that exists but cannot be opened leaves the earlier image in place; a missing one gives
  // the defaults.
  EXPECT_EQ(ReadRecord(1).texts.kind, "loaded");
}

TEST_F(StoreExports, OtherReadersMayShareTheFile) {
  const std::string file = folder_.File("cfg.dat");
  PutA(file, ConfigBuilder().Tag("8000").Kind(1, "shared").Bytes());
  // With this share mode, another open succeeds only if it asks for no write access and itself
  // allows other readers.
  UniqueHandle reader = OpenA(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader.get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Init(file.c_str()), -1);
  EXPECT_EQ(ReadRecord(1).texts.kind, "shared");
}

// Another program has the "7000" file open: it can be read but not replaced.
TEST_F(StoreExports, OlderFileThatCannotBeReplacedStaysWhileTheImageIsMigrated) {
  const std::string file = folder_.File("cfg.dat");
  PutA(file, OlderFile().Bytes());
  UniqueHandle reader = OpenA(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader.get(), INVALID_HANDLE_VALUE);
  // The 0 reports the failed rewrite, not a failed load: the image has been migrated and is served
  // below.
  EXPECT_EQ(Init(file.c_str()), 0);
  reader.reset();
  EXPECT_TRUE(SameBytes(GetA(file), OlderFile().Bytes()));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"cfg.dat"});
  EXPECT_EQ(ReadRecord(1).texts, kMigratedRecord1);
}

// Needs a user whom the read-only attribute binds: under Wine, not root.
TEST_F(StoreExports, ReadOnlyOlderFileStaysWhileTheImageIsMigrated) {
  const std::string file = folder_.File("cfg.dat");
  PutA(file, OlderFile().Bytes());
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
  // Opening for writing shows whether the attribute binds this user. When the test goes on, the
  // probe holds no open file that could disturb Init.
  UniqueHandle probe = OpenA(file, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  if (probe.get() != INVALID_HANDLE_VALUE) GTEST_SKIP() << "this user may write read-only files";
  EXPECT_EQ(Init(file.c_str()), 0);
  EXPECT_TRUE(SameBytes(GetA(file), OlderFile().Bytes()));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"cfg.dat"});
  EXPECT_EQ(ReadRecord(1).texts, kMigratedRecord1);
}

}  // namespace
