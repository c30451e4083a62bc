// Faults in the save, as the host program meets them through the exports: each step of the
// save (creating the new file, a short write, the flush, the replace) fails in turn while the
// settings dialog is confirmed, on the first-run prompt of InitConfigFile and on the
// migration rewrite. Each time the old file must stay byte for byte, no temporary file may
// be left, the failure must reach the host as 0, and the next save without a fault must
// work as if nothing had happened.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TAVKey70.h"
#include "configBuilder.h"
#include "contention.h"
#include "libraryState.h"
#include "forms/frmConfigProperties.h"
#include "platform/files.h"
#include "platform/components.h"
#include "platform/filesFaults.h"
#include "store/unitKeyFile.h"
#include "store/unitKeyFileExports.h"

namespace {

namespace fs = std::filesystem;
using tav::files::SaveFault;
using tav::files::SaveStep;
using tavtest::AsBytes;
using tavtest::ConfigBuilder;
using tavtest::ReadAll;
using tavtest::SameBytes;
using tavtest::TempFolder;

using tavtest::FaultCase;
constexpr auto& kFaults = tavtest::kSaveFaults;

// Makes one step fail for as long as it lives, and counts how often the step was reached.
class InjectedFault {
 public:
  explicit InjectedFault(const FaultCase& c) {
    previous_ = tav::files::SetSaveFaultHook([this, c](SaveStep step, const std::string&) {
      if (step != c.step) return SaveFault::None;
      ++hits_;
      return c.fault;
    });
  }
  ~InjectedFault() { tav::files::SetSaveFaultHook(previous_); }
  int hits() const { return hits_; }

 private:
  tav::files::SaveFaultHook previous_;
  int hits_ = 0;
};

// The user of the settings dialog: types a server name and confirms.
class ConfirmingUser {
 public:
  explicit ConfirmingUser(std::string server) {
    previous_ = tav::SetModalRunner([this, server](tav::TCustomForm& form) {
      ++shown_;
      static_cast<tav::TConfigPropertiesForm&>(form).edSrvName->SetText(server);
      return tav::mrOk;
    });
  }
  ~ConfirmingUser() { tav::SetModalRunner(previous_); }
  int shown() const { return shown_; }

 private:
  tav::ModalRunner previous_;
  int shown_ = 0;
};

std::string ServerOfRecord1() {
  char t[5][33];
  EXPECT_EQ(ReadDB(1, t[0], t[1], t[2], t[3], t[4]), TAVKEY70_TRUE);
  return t[1];
}

class SaveFaults : public tavtest::LibraryState {
 protected:
  // A current-format file whose every other byte is a pattern, so that any change shows.
  static ConfigBuilder CurrentFile() {
    ConfigBuilder b(0x6B);
    b.Tag("8000").Kind(1, "MSS Microsoft SQL Server").Credentials(1, "old-server", "db", "sa", "pw");
    return b;
  }
  TempFolder folder_;
};

TEST_F(SaveFaults, ConfirmedDialogThatCannotSaveLeavesTheOldFileAndReportsZero) {
  const std::string file = folder_.File("config.dat");
  const ConfigBuilder old = CurrentFile();
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    old.WriteTo(file);
    ASSERT_EQ(InitConfigFile(file.c_str()), TAVKEY70_TRUE);
    ConfirmingUser user("new-server");
    {
      InjectedFault fault(c);
      EXPECT_EQ(ShowConfigProperties(nullptr), TAVKEY70_FALSE);
      EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(user.shown(), 1);
    EXPECT_TRUE(SameBytes(ReadAll(file), old.Bytes()));
    EXPECT_EQ(folder_.EntryCount(), 1u) << "temporary file left";

    // The next confirmation, without a fault, saves what the user entered.
    EXPECT_EQ(ShowDriverProperties(nullptr), TAVKEY70_TRUE);
    EXPECT_EQ(folder_.EntryCount(), 1u);
    ASSERT_EQ(InitConfigFile(file.c_str()), TAVKEY70_TRUE);
    EXPECT_EQ(ServerOfRecord1(), "new-server");
  }
}

TEST_F(SaveFaults, FirstRunPromptThatCannotSaveCreatesNoFile) {
  const std::string file = folder_.File("new.dat");
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    tavtest::ResetLibraryState();
    ConfirmingUser user("typed-server");
    {
      InjectedFault fault(c);
      EXPECT_EQ(InitConfigFile(file.c_str()), TAVKEY70_FALSE);
      EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(user.shown(), 1);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(folder_.EntryCount(), 0u) << "temporary file left";
    // The path stays set and the image holds the default image with what was entered.
    EXPECT_EQ(ServerOfRecord1(), "typed-server");
  }
  // Without a fault the same prompt creates the file.
  ConfirmingUser user("typed-server");
  EXPECT_EQ(InitConfigFile(file.c_str()), TAVKEY70_TRUE);
  EXPECT_EQ(tavtest::ReadAll(file).size(), 4096u);
  EXPECT_EQ(folder_.EntryCount(), 1u);
}

// The migration rewrite fails: the file keeps the older format, so every later load migrates
// it again, with the same result, until a rewrite succeeds.
TEST_F(SaveFaults, FailedMigrationRewriteIsRetriedByTheNextLoad) {
  const std::string file = folder_.File("older.dat");
  ConfigBuilder older(0x00);
  older.Tag("7000").Kind(1, tavtest::OlderCipher("ORA Oracle")).Slot(1, tavtest::OlderCipher("card.dll"), 1);
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    tavtest::ResetLibraryState();
    older.WriteTo(file);
    tav::ImageBytes migratedOnce{};
    {
      InjectedFault fault(c);
      EXPECT_EQ(InitConfigFile(file.c_str()), TAVKEY70_FALSE);
      migratedOnce = tav::ConfigImage;
      EXPECT_EQ(InitConfigFile(file.c_str()), TAVKEY70_FALSE) << "a second load migrates again";
      EXPECT_EQ(fault.hits(), 2);
    }
    EXPECT_EQ(tav::ConfigImage, migratedOnce);
    EXPECT_TRUE(SameBytes(ReadAll(file), older.Bytes()));
    EXPECT_EQ(folder_.EntryCount(), 1u) << "temporary file left";

    EXPECT_EQ(InitConfigFile(file.c_str()), TAVKEY70_TRUE);
    EXPECT_TRUE(SameBytes(ReadAll(file), AsBytes(migratedOnce))) << "the rewrite holds what the failed loads showed";
    char name[29];
    EXPECT_EQ(ReadDriver(1, name), TAVKEY70_TRUE);
    EXPECT_STREQ(name, "card.dll");
  }
}

// Every step fails in turn on consecutive saves of the same file; only the last save, with
// no fault, reaches the disk.
TEST_F(SaveFaults, EachStepFailingInTurnThenASaveThatWorks) {
  const std::string file = folder_.File("config.dat");
  const ConfigBuilder old = CurrentFile();
  old.WriteTo(file);
  ASSERT_EQ(InitConfigFile(file.c_str()), TAVKEY70_TRUE);
  int round = 0;
  for (const FaultCase& c : kFaults) {
    ConfirmingUser user("attempt-" + std::to_string(round++));
    InjectedFault fault(c);
    EXPECT_EQ(ShowConfigProperties(nullptr), TAVKEY70_FALSE) << c.name;
  }
  EXPECT_TRUE(SameBytes(ReadAll(file), old.Bytes()));
  ConfirmingUser user("final");
  EXPECT_EQ(ShowConfigProperties(nullptr), TAVKEY70_TRUE);
  EXPECT_TRUE(SameBytes(ReadAll(file), AsBytes(tav::ConfigImage)));
  EXPECT_EQ(folder_.EntryCount(), 1u);
  ASSERT_EQ(InitConfigFile(file.c_str()), TAVKEY70_TRUE);
  EXPECT_EQ(ServerOfRecord1(), "final");
}

// A saving process and a recording process are killed at random moments, a few hundred
// times: the file is always one whole version, and the temporary files that the killed
// saves left go with the next save.
TEST(KilledSaves, LeaveOneWholeVersionAndNoTemporaryFileAfterTheNextSave) {
  TempFolder folder;
  const std::string config = folder.File("config.dat"), language = folder.File("TAVKey70.lng");
  std::mt19937 random(20261218);
  struct Run {
    const char* what;
    std::string path;
    int kills;
  };
  for (const Run& run : {Run{"save", config, 200}, Run{"record", language, 100}}) {
    SCOPED_TRACE(run.what);
    const bool saving = std::string(run.what) == "save";
    const std::string first = saving ? tavtest::NumberedVersion(0) : tavtest::kRecordStart;
    tav::files::ReplaceFileAtomically(run.path, first.data(), first.size());
    int torn = 0, tempsSeen = 0;
    for (int i = 0; i < run.kills; ++i) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {  // runs until it is killed; never back into the test
        try {
          saving ? tavtest::SaveNumberedVersions(run.path) : tavtest::RecordKeys(run.path);
        } catch (...) {
        }
        ::_exit(1);
      }
      ::usleep(std::uniform_int_distribution<useconds_t>(200, 3000)(random));
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      const std::string bytes = ReadAll(run.path);
      if (saving ? !tavtest::IsOneNumberedVersion(bytes) : tavtest::RecordedKeys(bytes) < 0) ++torn;
      tempsSeen += static_cast<int>(folder.EntryCount()) - (saving ? 1 : 2);
    }
    EXPECT_EQ(torn, 0);
    const std::string last = ReadAll(run.path);
    tav::files::ReplaceFileAtomically(run.path, last.data(), last.size());
    EXPECT_EQ(folder.EntryCount(), saving ? 1u : 2u) << "temporary files of killed saves stay";
    std::printf("[   INFO   ] %s: %d kills, %d torn, %d temporary files seen after a kill%s\n", run.what, run.kills, torn,
                tempsSeen, saving ? "" : (", " + std::to_string(tavtest::RecordedKeys(last)) + " keys").c_str());
  }
}

}  // namespace
