// The other programs of the contention tests, one per mode:
//   contender read PATH EVENT  loads TAVKey70.dll and loads and reads PATH in a loop until the
//                              named event is set; prints its counts; exit code 1 when any
//                              load or read failed, a value came torn, or a dialog appeared
//   contender save PATH        replaces PATH with whole numbered versions until it is killed
//   contender record PATH      records numbered keys into the language file PATH until killed
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/native/contention.h"
#include "dllTestSupport.h"
#include "platform/files.h"

namespace {

long dialogs = 0;

BOOL CALLBACK CloseIfDialog(HWND hwnd, LPARAM) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (lstrcmpA(name, tavtest::kDialogClass) == 0) {
    ++dialogs;
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

// Runs inside the dialog's modal loop, should a load ever take the file for a missing one.
void CALLBACK CloseDialogs(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), &CloseIfDialog, 0);
}

int Read(const char* path, const char* eventName) {
  HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, eventName);
  if (!stop) return 2;
  tavtest::Dll dll;
  auto init = dll.InitConfigFile();
  auto readDB = dll.ReadDB();
  auto readDriver = dll.ReadDriver();
  SetTimer(nullptr, 0, 20, &CloseDialogs);
  long reads = 0, failed = 0, torn = 0;
  do {
    char kind[33], server[33], database[33], login[33], password[33], driver[29];
    ++reads;
    if (init(path) != -1) ++failed;
    if (readDB(1, kind, server, database, login, password) != -1 || readDriver(1, driver) != -1) ++failed;
    if (!tavtest::IsWholeVersion(server, database, driver)) ++torn;
  } while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT);
  std::printf("reads %ld failed %ld torn %ld dialogs %ld\n", reads, failed, torn, dialogs);
  return failed || torn || dialogs ? 1 : 0;
}

int Save(const char* path) {
  try {
    tavtest::SaveNumberedVersions(path);
  } catch (const tav::files::FileError&) {
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "read" && argc == 4) return Read(argv[2], argv[3]);
  if (mode == "save") return Save(argv[2]);
  if (mode == "record") tavtest::RecordKeys(argv[2]);
  std::fprintf(stderr, "usage: contender read PATH EVENT | save PATH | record PATH\n");
  return 2;
}
