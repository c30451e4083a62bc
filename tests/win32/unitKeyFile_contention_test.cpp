// Several programs at one file, under Wine: readers that load it in a loop while the
// settings dialog saves it again and again, programs that hold it open while it is saved,
// and savers and recorders killed at random moments.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dialogRobot.h"
#include "dllTestSupport.h"
#include "platform/files.h"
#include "platform/win32/windowLayer.h"
#include "store/configDialog.h"
#include "store/unitKeyFile.h"
#include "tests/native/configBuilder.h"
#include "tests/native/contention.h"

namespace {

using namespace tavtest;

// A process of the test's own, its standard output collected through a pipe.
class Child {
 public:
  explicit Child(const std::string& commandLine, bool captureOutput = false) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    STARTUPINFOA start{};
    start.cb = sizeof start;
    if (captureOutput && CreatePipe(&readEnd_, &writeEnd_, &inherit, 1 << 16)) {
      SetHandleInformation(readEnd_, HANDLE_FLAG_INHERIT, 0);
      start.dwFlags = STARTF_USESTDHANDLES;
      start.hStdOutput = writeEnd_;
      start.hStdError = writeEnd_;
    }
    std::string line = commandLine;
    PROCESS_INFORMATION info{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &info)) {
      process_ = info.hProcess;
      CloseHandle(info.hThread);
    }
    if (writeEnd_) CloseHandle(std::exchange(writeEnd_, nullptr));
  }
  ~Child() {
    if (process_) {
      TerminateProcess(process_, 3);
      WaitForSingleObject(process_, 5000);
      CloseHandle(process_);
    }
    if (readEnd_) CloseHandle(readEnd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return process_ != nullptr; }
  void Kill() {
    TerminateProcess(process_, 3);
    WaitForSingleObject(process_, 5000);
  }
  // Waits for the end; the exit code, or -1 when it did not end in time.
  int Wait(DWORD ms = 30000) {
    if (WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
  }
  std::string Output() {
    std::string out;
    char chunk[512];
    DWORD got = 0;
    while (readEnd_ && ReadFile(readEnd_, chunk, sizeof chunk, &got, nullptr) && got) out.append(chunk, got);
    return out;
  }

 private:
  HANDLE process_ = nullptr, readEnd_ = nullptr, writeEnd_ = nullptr;
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A configuration file as the dialog's n-th save would leave it.
void WriteVersion(const std::string& path, int n) {
  tav::ImageBytes image{};
  tav::NewConfigImage(image);
  tav::WriteDBRecord(1, {"MSS Microsoft SQL Server", ServerOf(n), DatabaseOf(n), "sa", "pw"}, image);
  tav::WriteDriverSlot(1, DriverOf(n), true, image);
  tav::files::ReplaceFileAtomically(path, image.data(), image.size());
}

class Contention : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tav::os::InstallWindowLayer(); }
  TempFolder folder_;
  std::string path_ = folder_.File("TAVKey70.cfg");
};

// Three host programs load the file in a loop while the settings dialog saves it 40 times,
// and tavcfg once.
TEST_F(Contention, ReadersNeverFailWhileTheDialogSavesAgainAndAgain) {
  WriteVersion(path_, 0);
  const std::string event = "tav-contention-" + std::to_string(GetCurrentProcessId());
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
  std::vector<std::unique_ptr<Child>> readers;
  for (int i = 0; i < 3; ++i) {
    readers.push_back(std::make_unique<Child>(
        Quoted(ProgramFolder() + "contender.exe") + " read " + Quoted(path_) + " " + event, true));
    ASSERT_TRUE(readers.back()->started());
  }
  Sleep(300);  // the readers are loading by now

  tav::ImageBytes image{};
  int saved = 0;
  DWORD longest = 0;
  const int kSaves = 40;
  for (int n = 1; n <= kSaves; ++n) {
    SCOPED_TRACE(n);
    const DWORD start = GetTickCount();
    if (RunWith({Clear("edSrvName"), Type("edSrvName", ServerOf(n)), Clear("edDBName"), Type("edDBName", DatabaseOf(n)),
                 Clear("edUserCard"), Type("edUserCard", DriverOf(n)), Click("btnOk")},
                [&] { return tav::EditConfigFile(path_, image, 0, 0); }))
      ++saved;
    longest = std::max<DWORD>(longest, GetTickCount() - start);
  }
  // tavcfg saves too, while the readers go on: the same version again, read, changed and
  // replaced whole.
  Child tavcfg(Quoted(ProgramFolder() + "tavcfg.exe") + " set-driver " + Quoted(path_) + " 1 --name " +
                   DriverOf(kSaves) + " --on",
               true);
  const int tavcfgExit = tavcfg.Wait();
  SetEvent(stop);
  long totalReads = 0;
  for (auto& reader : readers) {
    const int code = reader->Wait();
    const std::string out = reader->Output();
    EXPECT_EQ(code, 0) << out;
    long reads = 0;
    std::sscanf(out.c_str(), "reads %ld", &reads);
    EXPECT_GT(reads, 100) << out;
    totalReads += reads;
    std::printf("[   INFO   ] reader: %s", out.c_str());
  }
  CloseHandle(stop);
  EXPECT_EQ(saved, kSaves);
  EXPECT_EQ(tavcfgExit, 0) << tavcfg.Output();
  EXPECT_EQ(folder_.EntryCount(), 1u) << "temporary file left";
  std::printf("[   INFO   ] %d of %d dialog saves, longest %lu ms; tavcfg exit %d; %ld loads in 3 readers\n", saved,
              kSaves, static_cast<unsigned long>(longest), tavcfgExit, totalReads);
}

// Another program holds the file open (sharing reading and deleting, as a careful one does)
// for 300 ms, then for 10 s. The first save waits and succeeds; the second gives up within
// its bound, leaving the old file and no temporary one, and the holder lets go early.
TEST_F(Contention, ASaveWaitsOutAShortHoldAndGivesUpOnALongOne) {
  struct Case {
    DWORD holdMs;
    bool saves;
  };
  for (const Case c : {Case{300, true}, Case{10000, false}}) {
    SCOPED_TRACE(c.holdMs);
    const std::string old = NumberedVersion(1), fresh = NumberedVersion(2);
    tav::files::ReplaceFileAtomically(path_, old.data(), old.size());
    HANDLE holder = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    HANDLE letGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread release([&] {
      WaitForSingleObject(letGo, c.holdMs);
      CloseHandle(holder);
    });
    const DWORD start = GetTickCount();
    bool saved = true;
    try {
      tav::files::ReplaceFileAtomically(path_, fresh.data(), fresh.size());
    } catch (const tav::files::FileError&) {
      saved = false;
    }
    const DWORD took = GetTickCount() - start;
    SetEvent(letGo);
    release.join();
    CloseHandle(letGo);
    EXPECT_EQ(saved, c.saves);
    EXPECT_EQ(ReadAll(path_), c.saves ? fresh : old);
    EXPECT_EQ(folder_.EntryCount(), 1u) << "temporary file left";
    if (c.saves) {
      EXPECT_GE(took, 250u) << "saved while the file was held";
    } else {
      EXPECT_GE(took, 1000u);
      EXPECT_LT(took, 3000u) << "the wait is bounded";
    }
    std::printf("[   INFO   ] held %lu ms: %s after %lu ms\n", static_cast<unsigned long>(c.holdMs),
                saved ? "saved" : "failed", static_cast<unsigned long>(took));
  }
}

// A saver and a recorder are killed at random moments. The file is always one whole
// version, and what the killed processes left beside it goes with the next save.
TEST_F(Contention, KilledSaversAndRecordersLeaveWholeFiles) {
  std::mt19937 random(20261218);
  const std::string program = Quoted(ProgramFolder() + "contender.exe");
  struct Run {
    const char* mode;
    std::string path;
    int kills;
  };
  const std::string language = folder_.File("TAVKey70.lng");
  for (const Run& run : {Run{"save", path_, 150}, Run{"record", language, 100}}) {
    SCOPED_TRACE(run.mode);
    if (std::string(run.mode) == "save") {
      const std::string first = NumberedVersion(0);
      tav::files::ReplaceFileAtomically(path_, first.data(), first.size());
    } else {
      tav::files::ReplaceFileAtomically(language, kRecordStart.data(), kRecordStart.size());
    }
    int torn = 0, tempsLeft = 0;
    for (int i = 0; i < run.kills; ++i) {
      Child child(program + " " + run.mode + " " + Quoted(run.path));
      ASSERT_TRUE(child.started());
      Sleep(std::uniform_int_distribution<DWORD>(20, 120)(random));
      child.Kill();
      const std::string bytes = ReadAll(run.path);
      if (std::string(run.mode) == "save" ? !IsOneNumberedVersion(bytes) : RecordedKeys(bytes) < 0) ++torn;
      tempsLeft += static_cast<int>(folder_.EntryCount()) - (std::string(run.mode) == "save" ? 1 : 2);
    }
    const std::string bytes = ReadAll(run.path);
    EXPECT_EQ(torn, 0);
    tav::files::ReplaceFileAtomically(run.path, bytes.data(), bytes.size());
    EXPECT_EQ(folder_.EntryCount(), std::string(run.mode) == "save" ? 1u : 2u) << "stale temporary files stay";
    std::printf("[   INFO   ] %s: %d kills, %d torn files, %d temporary files seen after a kill%s\n", run.mode,
                run.kills, torn, tempsLeft,
                std::string(run.mode) == "record" ? (", " + std::to_string(RecordedKeys(bytes)) + " keys").c_str() : "");
  }
}

}  // namespace
