// The file layer: existence, bounded and whole reads, the atomic replace with a fault in each
// of its steps, the protection a replaced file keeps, the in-place overwrite that never
// creates a file, and the program folder.
// Built natively and, from this same source, for Windows (run under Wine).
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "configBuilder.h"
#include "libraryState.h"
#include "platform/filesFaults.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using tav::files::FileError;
using tav::files::SaveFault;
using tav::files::SaveStep;
using tavtest::ReadAll;
using tavtest::TempFolder;

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class Files : public tavtest::LibraryState {
 protected:
  TempFolder folder_;
};

TEST_F(Files, ExistsOnlyForFiles) {
  Put(folder_.File("file"), "x");
  Put(folder_.File("empty"), "");
  fs::create_directory(folder_.File("dir"));
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {folder_.File("file"), true},         {folder_.File("empty"), true},
      {folder_.File("dir"), false},         {folder_.File("missing"), false},
      {folder_.File("file") + "/x", false}, {"", false},
      {folder_.File(std::string(300, 'n')), false},
  };
  for (const Case& c : cases) EXPECT_EQ(tav::files::FileExists(c.path), c.exists) << c.path;
}

TEST_F(Files, HeadReadsAtMostTheBufferAndReportsTheCount) {
  struct Case {
    std::size_t fileSize, bufferSize, expected;
  };
  const Case cases[] = {{0, 4096, 0}, {100, 4096, 100}, {4096, 4096, 4096}, {5000, 4096, 4096}, {10, 0, 0}};
  for (const Case& c : cases) {
    const std::string path = folder_.File("head");
    std::string content(c.fileSize, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    Put(path, content);
    std::string buffer(c.bufferSize + 16, '\xEE');
    EXPECT_EQ(tav::files::ReadFileHead(path, buffer.data(), c.bufferSize), c.expected);
    EXPECT_EQ(buffer.substr(0, c.expected), content.substr(0, c.expected));
    EXPECT_EQ(buffer.substr(c.expected), std::string(buffer.size() - c.expected, '\xEE')) << "written past the count";
  }
}

TEST_F(Files, ReadingWhatCannotBeOpenedThrows) {
  fs::create_directory(folder_.File("dir"));
  char buffer[16];
  for (const std::string& path : {folder_.File("missing"), folder_.File("dir"), std::string()}) {
    EXPECT_THROW(tav::files::ReadFileHead(path, buffer, sizeof buffer), FileError) << path;
    EXPECT_THROW(tav::files::ReadWholeFile(path), FileError) << path;
  }
}

TEST_F(Files, WholeFileComesBackWhole) {
  std::string content(200000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  Put(folder_.File("big"), content);
  EXPECT_EQ(tav::files::ReadWholeFile(folder_.File("big")), content);
  Put(folder_.File("empty"), "");
  EXPECT_EQ(tav::files::ReadWholeFile(folder_.File("empty")), "");
}

TEST_F(Files, ReplaceCreatesOrReplacesWithExactlyTheBytes) {
  const std::string path = folder_.File("cfg");
  const std::string first(4096, 'a'), second(100, 'b');
  tav::files::ReplaceFileAtomically(path, first.data(), first.size());
  EXPECT_EQ(ReadAll(path), first);
  tav::files::ReplaceFileAtomically(path, second.data(), second.size());
  EXPECT_EQ(ReadAll(path), second) << "a longer old file is not left behind the new bytes";
  EXPECT_EQ(folder_.EntryCount(), 1u);
}

using tavtest::FaultCase;
constexpr auto& kFaults = tavtest::kSaveFaults;

TEST_F(Files, AFailedStepLeavesTheOldFileAndNoNewOne) {
  const std::string path = folder_.File("cfg");
  const std::string old = "old content", fresh(4096, 'n');
  for (const FaultCase& c : kFaults) {
    for (bool existed : {true, false}) {
      fs::remove(path);
      if (existed) Put(path, old);
      tav::files::SetSaveFaultHook(
          [&](SaveStep step, const std::string& target) { return step == c.step && target == path ? c.fault : SaveFault::None; });
      EXPECT_THROW(tav::files::ReplaceFileAtomically(path, fresh.data(), fresh.size()), FileError) << c.name;
      tav::files::SetSaveFaultHook({});
      EXPECT_EQ(fs::exists(path), existed) << c.name;
      if (existed) {
        EXPECT_EQ(ReadAll(path), old) << c.name;
      }
      EXPECT_EQ(folder_.EntryCount(), existed ? 1u : 0u) << c.name << ": temporary file left";
    }
  }
}

TEST_F(Files, TheHookSeesEveryStepInOrder) {
  std::string seen;
  tav::files::SetSaveFaultHook([&](SaveStep step, const std::string&) {
    seen += "CWFR"[static_cast<int>(step)];
    return SaveFault::None;
  });
  tav::files::ReplaceFileAtomically(folder_.File("cfg"), "x", 1);
  EXPECT_EQ(seen, "CWFR");
}

TEST_F(Files, ReplaceOntoAFolderOrIntoAMissingFolderFails) {
  fs::create_directory(folder_.File("dir"));
  for (const std::string& path : {folder_.File("dir"), folder_.File("nowhere") + "/cfg", std::string()}) {
    EXPECT_THROW(tav::files::ReplaceFileAtomically(path, "x", 1), FileError) << path;
  }
  EXPECT_TRUE(fs::is_directory(folder_.File("dir")));
  EXPECT_EQ(folder_.EntryCount(), 1u);
}

TEST_F(Files, ReplacingAnExistingFileNeverCreatesOne) {
  const std::string path = folder_.File("lang");
  Put(path, "a longer old text");
  tav::files::ReplaceExistingFileAtomically(path, "new", 3);
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_THROW(tav::files::ReplaceExistingFileAtomically(folder_.File("missing"), "x", 1), FileError);
  EXPECT_FALSE(fs::exists(folder_.File("missing")));
  EXPECT_EQ(folder_.EntryCount(), 1u);
}

// Skipped where file modes bind nobody (the superuser, or Wine run by it).
TEST_F(Files, ReadOnlyFilesAreNeitherOverwrittenNorReplaced) {
  if (!tavtest::ReadOnlyFilesAreRefused(folder_)) GTEST_SKIP() << "this user may write read-only files";
  const std::string path = folder_.File("ro");
  Put(path, "keep");
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_THROW(tav::files::ReplaceExistingFileAtomically(path, "x", 1), FileError);
  EXPECT_THROW(tav::files::ReplaceFileAtomically(path, "x", 1), FileError);
  EXPECT_EQ(ReadAll(path), "keep");
  EXPECT_EQ(folder_.EntryCount(), 2u) << "the probe's file and this one, nothing else";
}

TEST_F(Files, OneOpenTellsNoFileFromAFile) {
  Put(folder_.File("file"), "abc");
  fs::create_directory(folder_.File("dir"));
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {{folder_.File("file"), true},   {folder_.File("missing"), false},
                        {folder_.File("dir"), false},   {folder_.File("missing") + "/x", false},
                        {std::string(), false},         {folder_.File(std::string(300, 'n')), false}};
  for (const Case& c : cases) {
    char buffer[8] = {};
    const std::optional<std::size_t> got = tav::files::ReadFileHeadIfExists(c.path, buffer, sizeof buffer);
    EXPECT_EQ(got.has_value(), c.exists) << c.path;
    EXPECT_EQ(got.has_value(), tav::files::FileExists(c.path)) << c.path << ": the same answer as the test";
    if (got) EXPECT_EQ(std::string(buffer, *got), "abc");
  }
}

// A link to a shared file stays a link: the save replaces the file it leads to. (Natively
// only: under Wine the Windows call that makes links does nothing.)
#ifndef _WIN32
TEST_F(Files, ASaveThroughALinkReplacesItsTargetAndKeepsTheLink) {
  fs::create_directory(folder_.File("shared"));
  const std::string target = folder_.File("shared") + "/cfg";
  const std::string link = folder_.File("link"), linkToLink = folder_.File("link2");
  Put(target, "old");
  fs::create_symlink(target, link);
  fs::create_symlink("link", linkToLink);  // relative, resolved from the link's folder
  tav::files::ReplaceFileAtomically(link, "new", 3);
  EXPECT_EQ(ReadAll(target), "new");
  tav::files::ReplaceFileAtomically(linkToLink, "newer", 5);
  EXPECT_EQ(ReadAll(target), "newer");
  // Both names still lead to the shared file: what is written there shows through them.
  Put(target, "written at the target");
  EXPECT_EQ(ReadAll(link), "written at the target");
  EXPECT_EQ(ReadAll(linkToLink), "written at the target");
  EXPECT_EQ(folder_.EntryCount(), 3u);
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_.File("shared")), {})), 1u);
}
#endif

// A file without any write permission (POSIX) or with the read-only attribute (Windows) is
// kept as it is by every user, the superuser and Wine run by it included, as both systems'
// tools agree.
TEST_F(Files, AReadOnlyFileIsRefusedToEveryUser) {
  const std::string path = folder_.File("ro");
  Put(path, "keep");
#ifdef _WIN32
  ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
#else
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#endif
  EXPECT_THROW(tav::files::ReplaceFileAtomically(path, "x", 1), FileError);
  EXPECT_THROW(tav::files::ReplaceExistingFileAtomically(path, "x", 1), FileError);
  EXPECT_EQ(ReadAll(path), "keep");
  EXPECT_EQ(folder_.EntryCount(), 1u);
}

// The names this layer gives its temporary files, for a process id.
std::string TempName(unsigned long pid, unsigned n) {
  char name[64];
#ifdef _WIN32
  std::snprintf(name, sizeof name, "~tk%08lx%03x.tmp", pid, n);
#else
  std::snprintf(name, sizeof name, ".~tav%lu-%u.tmp", pid, n);
#endif
  return name;
}

// The id of a process that has ended.
unsigned long EndedProcess() {
#ifdef _WIN32
  char self[MAX_PATH];
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string command = std::string("\"") + self + "\" --gtest_list_tests";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info)) return 0;
  ::WaitForSingleObject(info.hProcess, 30000);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);  // only now may the id be given to another process
  return info.dwProcessId;
#else
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return static_cast<unsigned long>(child);
#endif
}

TEST_F(Files, TheNextSaveRemovesTemporaryFilesOfKilledSaves) {
  const std::string path = folder_.File("cfg");
  Put(path, "old");
#ifdef _WIN32
  const unsigned long self = ::GetCurrentProcessId();
#else
  const unsigned long self = static_cast<unsigned long>(::getpid());
#endif
  const unsigned long ended = EndedProcess();
  ASSERT_NE(ended, 0u);
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {TempName(ended, 1), true},    // its process is gone
      {TempName(ended, 2), true},
      {TempName(self, 3), false},    // a save of this process
      {"notes.tmp", false},          // not of this layer's naming
      {TempName(ended, 4) + ".keep", false},
#ifndef _WIN32
      {".~tav99999999999999999999999-1.tmp", false},  // more digits than any process id
#endif
  };
  for (const Case& c : cases) Put(folder_.File(c.name), "left");
  tav::files::ReplaceFileAtomically(path, "new", 3);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(folder_.File(c.name)), !c.removed) << c.name;
  EXPECT_EQ(ReadAll(path), "new");
}

#ifndef _WIN32
// File protection on POSIX: owner, group and mode bits. (The Windows DACL has its own test
// program, files_protection_test.)

// Sets the process's umask for one test and puts the old one back.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

// An existing file whose content and mode the test sets.
std::string ProtectedFile(const TempFolder& folder, mode_t mode) {
  const std::string path = folder.File("cfg");
  Put(path, "old");
  EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  return path;
}

TEST_F(Files, AReplacedFileKeepsItsModeWhateverTheUmask) {
  const mode_t modes[] = {0600, 0640, 0660, 0644, 0604, 0666, 0700};
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    ScopedUmask umask(mask);
    for (mode_t mode : modes) {
      const std::string path = ProtectedFile(folder_, mode);
      tav::files::ReplaceFileAtomically(path, "new", 3);
      EXPECT_EQ(ReadAll(path), "new");
      EXPECT_EQ(ModeOf(path), mode) << std::oct << "mode " << mode << ", umask " << mask;
      EXPECT_EQ(folder_.EntryCount(), 1u);
    }
  }
}

TEST_F(Files, ANewFileGetsTheDefaultModeUnderTheUmask) {
  struct Case {
    mode_t umask, expected;
  };
  const Case cases[] = {{022, 0644}, {077, 0600}, {0, 0644}, {027, 0640}};
  for (const Case& c : cases) {
    ScopedUmask umask(c.umask);
    const std::string path = folder_.File("new-cfg");
    std::filesystem::remove(path);
    tav::files::ReplaceFileAtomically(path, "x", 1);
    EXPECT_EQ(ModeOf(path), c.expected) << std::oct << "umask " << c.umask;
  }
}

TEST_F(Files, AFailedReplaceLeavesTheOldModeAlone) {
  const std::string path = ProtectedFile(folder_, 0640);
  tav::files::SetSaveFaultHook([](SaveStep step, const std::string&) {
    return step == SaveStep::Replace ? SaveFault::Fail : SaveFault::None;
  });
  EXPECT_THROW(tav::files::ReplaceFileAtomically(path, "new", 3), FileError);
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(ReadAll(path), "old");
}

// Only the superuser may give a file to another owner and group.
TEST_F(Files, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make a file of another owner";
  struct Case {
    uid_t uid;
    gid_t gid;
  };
  const Case cases[] = {{4321, 8765}, {0, 8765}, {4321, 0}};
  for (const Case& c : cases) {
    const std::string path = ProtectedFile(folder_, 0640);
    ASSERT_EQ(::chown(path.c_str(), c.uid, c.gid), 0);
    tav::files::ReplaceFileAtomically(path, "new", 3);
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_EQ(st.st_gid, c.gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "set after the owner, which may clear bits";
  }
}

// An ordinary user who owns the file but is not in its group cannot keep the group; the
// group's bits must then not pass to the user's own group. The save runs in a child process
// that gives up the superuser's rights.
TEST_F(Files, AGroupThatCannotBeKeptGetsNoAccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to set up a file of a foreign group";
  const uid_t user = 65534;
  const gid_t userGroup = 65534, foreignGroup = 8765;
  struct Case {
    mode_t mode, expected;
  };
  const Case cases[] = {{0660, 0600}, {0640, 0600}, {0664, 0604}, {02660, 0600}};
  ASSERT_EQ(::chown(folder_.path().c_str(), user, userGroup), 0);
  for (const Case& c : cases) {
    const std::string path = ProtectedFile(folder_, 0600);
    ASSERT_EQ(::chown(path.c_str(), user, foreignGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int code = 0;
      if (::setgroups(0, nullptr) != 0 || ::setgid(userGroup) != 0 || ::setuid(user) != 0) code = 2;
      try {
        if (code == 0) tav::files::ReplaceFileAtomically(path, "new", 3);
      } catch (const FileError&) {
        code = 1;
      }
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "1: the save failed, 2: the rights were not given up";
    const struct stat st = StatOf(path);
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(st.st_uid, user);
    EXPECT_EQ(st.st_gid, userGroup);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << "mode " << c.mode;
  }
}
#endif

TEST(HostProgram, FolderEndsWithASeparatorAndHoldsThisProgram) {
  const std::string folder = tav::files::HostProgramFolder();
  ASSERT_FALSE(folder.empty());
#ifdef _WIN32
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_TRUE(tav::files::FileExists(folder + "files_test.exe"));
#else
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(tav::files::FileExists(folder + "files_test"));
#endif
}

}  // namespace
