// demo-host: a small host program of TAVKey70.dll. It does what the system's host programs
// do: InitConfigFile at start, ReadDB for both records and ReadDriver for every slot, the
// cipher for a text of its own, and a settings command that opens the library's dialog over
// its main window.
//
//   demo-host [--config FILE] [--sample] [--auto FOLDER]
//
//   --config FILE   the configuration file (default: TAVKey70.cfg beside the program)
//   --sample        write the embedded sample configuration to FILE first
//   --auto FOLDER   scripted run without a user: the sample configuration in FOLDER (unless
//                   --config is given), a sample edit through the dialog, pictures of each
//                   step in FOLDER, the settings printed before and after; then it exits
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TAVKey70.h"
#include "autoRun.h"
#include "sampleConfig.h"

namespace {

constexpr int kIdSettings = 101;
constexpr int kIdDrivers = 102;
constexpr int kIdReload = 103;
constexpr int kIdReport = 104;

// The devices of slots 1 to 7, as the settings dialog shows them.
constexpr const char* kDevices[] = {"staff card reader", "kitchen printer", "automatic shutdown", "bill printer",
                                    "cash drawer",       "stored-value card", "voice box"};

std::string g_configPath;
HWND g_report = nullptr;

std::string ResultText(int result) {
  return result == TAVKEY70_TRUE ? "-1 (true)" : result == TAVKEY70_FALSE ? "0 (false)" : "unexpected value";
}

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of('\\') + 1);
}

// A host never shows a password: only that one is set, and how long it is.
std::string MaskedPassword(const std::string& password) {
  return std::string(password.size(), '*') + " (" + std::to_string(password.size()) + " bytes)";
}

// What a host reads at start: both database records and every driver slot in use.
std::string ReadSettings() {
  std::string out;
  for (int r = 1; r <= 2; ++r) {
    char kind[TAVKEY70_DB_TEXT_SIZE] = {}, server[TAVKEY70_DB_TEXT_SIZE] = {}, database[TAVKEY70_DB_TEXT_SIZE] = {},
         login[TAVKEY70_DB_TEXT_SIZE] = {}, password[TAVKEY70_DB_TEXT_SIZE] = {};
    const int ok = ReadDB(r, kind, server, database, login, password);
    out += "ReadDB(" + std::to_string(r) + "): " + ResultText(ok) + "\r\n";
    if (ok == TAVKEY70_TRUE) {
      out += std::string("  kind=") + kind + "\r\n  server=" + server + "  database=" + database + "  login=" + login +
             "  password=" + MaskedPassword(password) + "\r\n";
    }
  }
  int inUse = 0;
  for (int slot = 1; slot <= TAVKEY70_DRIVER_SLOTS; ++slot) {
    char name[TAVKEY70_DRIVER_NAME_SIZE] = {};
    if (ReadDriver(slot, name) != TAVKEY70_TRUE) {
      out += "ReadDriver(" + std::to_string(slot) + "): 0 (failure)\r\n";
      continue;
    }
    // Slots 1 to 7 are always listed; the others only when in use.
    if (slot > 7 && name[0] == '\0') continue;
    if (name[0] != '\0') ++inUse;
    out += "  slot " + std::to_string(slot) + " (" + (slot <= 7 ? kDevices[slot - 1] : "other") + "): " +
           (name[0] ? name : "(off)") + "\r\n";
  }
  out += "ReadDriver: " + std::to_string(inUse) + " of 32 slots in use\r\n";
  return out;
}

// The host's own use of the cipher.
std::string CipherDemo() {
  const std::string scrambled = EncryptPwd("operator-1");  // copied: the buffer is the library's
  const std::string plain = DecryptPwd(scrambled.c_str());
  return "EncryptPwd(\"operator-1\") = " + scrambled + "\r\nDecryptPwd(...) = " + plain +
         "\r\nComparePwd(\"operator-1\", ...) = " + ResultText(ComparePwd("operator-1", scrambled.c_str())) +
         "\r\nComparePwd(\"operator-2\", ...) = " + ResultText(ComparePwd("operator-2", scrambled.c_str())) + "\r\n";
}

void Print(const std::string& text) {
  std::string unix;
  for (char c : text)
    if (c != '\r') unix += c;
  std::fputs(unix.c_str(), stdout);
  std::fflush(stdout);
}

void ShowReport(const std::string& text) {
  Print(text);
  if (g_report) ::SetWindowTextA(g_report, text.c_str());
}

std::string Init() {
  return "InitConfigFile(\"" + g_configPath + "\"): " + ResultText(InitConfigFile(g_configPath.c_str())) + "\r\n";
}

void Refresh(const std::string& head) { ShowReport(head + ReadSettings()); }

LRESULT CALLBACK MainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
      struct Button {
        int id;
        const char* text;
        int x;
      };
      for (Button b : {Button{kIdSettings, "&Settings...", 8}, Button{kIdDrivers, "&Drivers...", 116},
                       Button{kIdReload, "&Reload", 224}}) {
        HWND h = ::CreateWindowExA(0, "BUTTON", b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, b.x, 8, 100,
                                   26, w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), nullptr, nullptr);
        ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
      }
      g_report = ::CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 8,
                                   42, 10, 10, w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdReport)), nullptr,
                                   nullptr);
      ::SendMessageA(g_report, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(ANSI_FIXED_FONT)), TRUE);
      return 0;
    }
    case WM_SIZE:
      if (g_report) ::MoveWindow(g_report, 8, 42, LOWORD(lp) - 16, HIWORD(lp) - 50, TRUE);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kIdSettings:
          Refresh("ShowConfigProperties: " + ResultText(ShowConfigProperties(w)) + "\r\n");
          return 0;
        case kIdDrivers:
          Refresh("ShowDriverProperties: " + ResultText(ShowDriverProperties(w)) + "\r\n");
          return 0;
        case kIdReload:
          Refresh(Init());
          return 0;
      }
      break;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcA(w, msg, wp, lp);
}

HWND CreateMainWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "TAVKey70DemoHost";
  ::RegisterClassA(&wc);
  return ::CreateWindowExA(0, wc.lpszClassName, "TAVKey70 demo host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640,
                           480, nullptr, nullptr, wc.hInstance, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::string autoFolder;
  bool sample = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--config" && i + 1 < argc) {
      g_configPath = argv[++i];
    } else if (a == "--sample") {
      sample = true;
    } else if (a == "--auto" && i + 1 < argc) {
      autoFolder = argv[++i];
    } else {
      std::fprintf(stderr, "usage: demo-host [--config FILE] [--sample] [--auto FOLDER]\n");
      return 2;
    }
  }
  if (!autoFolder.empty()) {
    ::CreateDirectoryA(autoFolder.c_str(), nullptr);  // may exist already
    sample = sample || g_configPath.empty();
    if (g_configPath.empty()) g_configPath = autoFolder + "\\TAVKey70.cfg";
  }
  if (g_configPath.empty()) g_configPath = ProgramFolder() + "TAVKey70.cfg";
  if (sample && !demo::WriteSampleConfig(g_configPath)) {
    std::fprintf(stderr, "demo-host: cannot write the sample configuration %s\n", g_configPath.c_str());
    return 1;
  }

  // Before any window: with no file, InitConfigFile shows the settings dialog on its own.
  const std::string start = Init() + CipherDemo();
  HWND main = CreateMainWindow();
  if (!main) {
    std::fprintf(stderr, "demo-host: cannot create the main window (is there a display?)\n");
    return 1;
  }
  Refresh(start);

  if (!autoFolder.empty()) {
    demo::StartAutoRun(main, autoFolder,
                       {[](const std::string& what, int result) { Print(what + ": " + ResultText(result) + "\n"); },
                        [] { Refresh("settings read back:\r\n"); }});
  }
  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!::IsDialogMessageA(main, &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  return 0;
}
