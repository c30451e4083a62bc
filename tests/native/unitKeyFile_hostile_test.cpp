// Hostile configuration paths on a POSIX system: a folder, a device, a named pipe, and a
// file that vanishes and comes back while the library looks at it. Each time the
// result is -1 or 0 and nothing else, nothing at the path is lost or replaced by something
// of another kind, and what the image holds is either the file's bytes or what the store's
// rules say for a missing file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "TAVKey70.h"
#include "config_builder.h"
#include "libraryState.h"
#include "forms/frmConfigProperties.h"
#include "platform/components.h"
#include "store/unitKeyFile.h"
#include "store/unitKeyFileExports.h"

namespace {

namespace fs = std::filesystem;
using tavtest::AsBytes;
using tavtest::ConfigBuilder;
using tavtest::ReadAll;
using tavtest::SameBytes;
using tavtest::TempFolder;

// Plays the settings dialog's user: confirms or cancels, and counts the prompts.
class DialogUser {
 public:
  explicit DialogUser(bool confirm) {
    previous_ = tav::SetModalRunner([this, confirm](tav::TCustomForm&) {
      ++shown_;
      return confirm ? tav::mrOk : tav::mrCancel;
    });
  }
  ~DialogUser() { tav::SetModalRunner(previous_); }
  int shown() const { return shown_; }

 private:
  tav::ModalRunner previous_;
  int shown_ = 0;
};

bool IsCharacterDevice(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The default image, whose empty credentials carry random filler of their own.
bool IsDefaultImage(const tav::ImageBytes& image) {
  tav::ImageBytes expected{};
  tav::NewConfigImage(expected);
  const tav::DBRecordTexts defaults{"MSS Microsoft SQL Server", "", "", "", ""};
  if (tav::ReadDBRecord(1, image) != defaults) return false;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const bool credential = i >= tav::ServerField(1).offset && i < tav::PasswordField(1).offset + 32;
    if (!credential && image[i] != expected[i]) return false;
  }
  return true;
}

class HostilePaths : public tavtest::LibraryState {
 protected:
  TempFolder folder_;
};

// Something that is no file sits at the path. Cancelling the prompt writes nothing;
// confirming it cannot put a file there either, and must not replace what is there.
struct NonFileCase {
  const char* name;
  bool (*make)(const std::string& path);  // false: this system or user cannot make it
  bool (*intact)(const std::string& path);
};

const NonFileCase kNonFiles[] = {
    {"folder", [](const std::string& p) { return fs::create_directory(p); },
     [](const std::string& p) { return fs::is_directory(fs::symlink_status(p)); }},
    {"named pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; },
     [](const std::string& p) { return fs::is_fifo(fs::symlink_status(p)); }},
    // A null device of our own, so that no system device is ever at risk.
    {"device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; },
     IsCharacterDevice},
};

TEST_F(HostilePaths, SomethingThatIsNoFileIsNeverLoadedNorReplaced) {
  for (const NonFileCase& c : kNonFiles) {
    for (bool confirm : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (confirm ? ", prompt confirmed" : ", prompt cancelled"));
      tavtest::ResetLibraryState();
      const std::string path = folder_.File(std::string("cfg-") + c.name + (confirm ? "-ok" : "-cancel"));
      if (!c.make(path)) {
        std::printf("[  SKIPPED ] cannot make a %s here\n", c.name);
        continue;
      }
      DialogUser user(confirm);
      EXPECT_EQ(InitConfigFile(path.c_str()), TAVKEY70_FALSE);
      EXPECT_EQ(user.shown(), 1) << "no file exists there, so the prompt opens";
      EXPECT_TRUE(c.intact(path)) << "what was at the path has been replaced";
      EXPECT_EQ(ShowConfigProperties(nullptr), TAVKEY70_FALSE);
      EXPECT_TRUE(c.intact(path)) << "what was at the path has been replaced";
      // Nothing but the things made by this test is left in the folder.
      for (const auto& entry : fs::directory_iterator(folder_.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("cfg-", 0), 0u) << "left behind: " << entry.path();
    }
  }
}

// The file disappears (renamed away) and comes back while the host loads it again and again.
// Whatever the moment, the result is -1 with the file's bytes in the image, or 0 with the
// image as the missing-file rules leave it; the file itself is never lost or changed.
TEST_F(HostilePaths, FileThatVanishesAndReturnsDuringLoads) {
  const std::string path = folder_.File("config.dat"), aside = folder_.File("aside.dat");
  ConfigBuilder file(0x42);
  file.Tag("8000");
  file.WriteTo(path);

  DialogUser user(false);
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    while (!stop.load()) {
      fs::rename(path, aside);
      fs::rename(aside, path);
    }
  });
  int loaded = 0, failed = 0;
  for (int i = 0; i < 3000; ++i) {
    const int result = InitConfigFile(path.c_str());
    if (result == TAVKEY70_TRUE) {
      ++loaded;
      EXPECT_TRUE(SameBytes(AsBytes(tav::ConfigImage), file.Bytes())) << "round " << i;
    } else {
      ASSERT_EQ(result, TAVKEY70_FALSE) << "round " << i;
      ++failed;
      // Gone before the first look: the prompt (cancelled) left the default image. Gone
      // between the look and the open: the image is as before, the file's bytes or the default.
      EXPECT_TRUE(IsDefaultImage(tav::ConfigImage) || SameBytes(AsBytes(tav::ConfigImage), file.Bytes()))
          << "round " << i;
    }
  }
  stop = true;
  flipper.join();
  EXPECT_GT(loaded, 0);
  EXPECT_TRUE(SameBytes(ReadAll(path), file.Bytes()));
  EXPECT_EQ(folder_.EntryCount(), 1u);
  std::printf("[   INFO   ] %d loads, %d clean failures while the file came and went\n", loaded, failed);
}

}  // namespace
