// The file layer: existence, bounded and whole reads, the atomic replace with a fault in each
// of its steps, the in-place overwrite that never creates a file, and the program folder.
// Built natively and, from this same source, for Windows (run under Wine).
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config_builder.h"
#include "platform/files_faults.h"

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

class Files : public ::testing::Test {
 protected:
  void TearDown() override { tav::files::SetSaveFaultHook({}); }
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

struct FaultCase {
  const char* name;
  SaveStep step;
  SaveFault fault;
};
const FaultCase kFaults[] = {
    {"create", SaveStep::Create, SaveFault::Fail},           {"write", SaveStep::Write, SaveFault::Fail},
    {"short write", SaveStep::Write, SaveFault::ShortWrite}, {"flush", SaveStep::Flush, SaveFault::Fail},
    {"replace", SaveStep::Replace, SaveFault::Fail},
};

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

TEST_F(Files, OverwriteRewritesInPlaceAndNeverCreates) {
  const std::string path = folder_.File("lang");
  Put(path, "a longer old text");
  tav::files::OverwriteExistingFile(path, "new", 3);
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_THROW(tav::files::OverwriteExistingFile(folder_.File("missing"), "x", 1), FileError);
  EXPECT_FALSE(fs::exists(folder_.File("missing")));
}

// Skipped where file modes bind nobody (the superuser, or Wine run by it).
TEST_F(Files, ReadOnlyFilesAreNeitherOverwrittenNorReplaced) {
  if (!tavtest::ReadOnlyFilesAreRefused(folder_)) GTEST_SKIP() << "this user may write read-only files";
  const std::string path = folder_.File("ro");
  Put(path, "keep");
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_THROW(tav::files::OverwriteExistingFile(path, "x", 1), FileError);
  EXPECT_THROW(tav::files::ReplaceFileAtomically(path, "x", 1), FileError);
  EXPECT_EQ(ReadAll(path), "keep");
  EXPECT_EQ(folder_.EntryCount(), 2u) << "the probe's file and this one, nothing else";
}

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
