// Benchmark host: loads TAVKey70.dll the way a host program does and times its exports
// against baselines measured in the same run, in alternating batches so that a drift of
// the machine hits both sides alike.
//
//   bench_host.exe [case...]     cases: cipher store load size dialog dialog-en
//                                (default: all but the dialogs, which need a display)
//
// Output, one line per figure, tab-separated, for scripts/bench.sh:
//   time  <case>  <name>  <ns per operation>  <name of its baseline, or ->
//   value <case>  <name>  <number>  <unit>
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using CipherFn = const char*(__stdcall*)(const char*);
using ComparePwdFn = int(__stdcall*)(const char*, const char*);
using InitConfigFileFn = int(__stdcall*)(const char*);
using ReadDBFn = int(__stdcall*)(int, char*, char*, char*, char*, char*);
using ShowPropertiesFn = int(__stdcall*)(void*);

std::string HostFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  DWORD put = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
}

// One timed operation and the baseline it is reported against.
struct Timed {
  std::string name;
  std::function<void()> op;
  std::string baseline;  // "-" for a baseline itself
};

// Runs every operation of the group in turn, batch after batch, and reports the median of
// the batches' times per operation.
void TimeGroup(const char* group, const std::vector<Timed>& ops, double batchNs = 30e6, int batches = 9) {
  std::vector<long> iterations(ops.size(), 1);
  for (std::size_t i = 0; i < ops.size(); ++i) {  // calibrate: a batch takes about batchNs
    for (;;) {
      double start = Now();
      for (long k = 0; k < iterations[i]; ++k) ops[i].op();
      double took = Now() - start;
      if (took >= batchNs / 4 || iterations[i] > (1L << 28)) {
        iterations[i] = std::max(1L, static_cast<long>(iterations[i] * batchNs / std::max(took, 1.0)));
        break;
      }
      iterations[i] *= 4;
    }
  }
  std::vector<std::vector<double>> perOp(ops.size());
  for (int b = 0; b < batches; ++b)
    for (std::size_t i = 0; i < ops.size(); ++i) {
      double start = Now();
      for (long k = 0; k < iterations[i]; ++k) ops[i].op();
      perOp[i].push_back((Now() - start) / static_cast<double>(iterations[i]));
    }
  for (std::size_t i = 0; i < ops.size(); ++i) {
    std::vector<double>& v = perOp[i];
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    std::printf("time\t%s\t%s\t%.1f\t%s\n", group, ops[i].name.c_str(), v[v.size() / 2], ops[i].baseline.c_str());
    std::fflush(stdout);
  }
}

void Value(const char* group, const char* name, double value, const char* unit) {
  std::printf("value\t%s\t%s\t%.0f\t%s\n", group, name, value, unit);
  std::fflush(stdout);
}

HMODULE LoadOrDie(const char* name) {
  HMODULE m = LoadLibraryA(name);
  if (!m) {
    std::fprintf(stderr, "%s did not load (error %lu)\n", name, GetLastError());
    std::exit(1);
  }
  return m;
}

template <class Fn>
Fn Export(HMODULE m, const char* name) {
  auto p = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  if (!p) {
    std::fprintf(stderr, "missing export %s\n", name);
    std::exit(1);
  }
  return p;
}

volatile char g_sink[8193];

// Makes the compiler assume that p's memory is read and written here, so that the work of a
// baseline that only writes memory is neither dropped nor hoisted out of its loop.
void Escape(void* p) { asm volatile("" : : "g"(p) : "memory"); }

// ---- cases ----

// The exports on a 10-byte text against a loop hex-encoding 16 bytes into a 33-byte buffer:
// the stored form of a text of that length is 32 hex digits and a NUL.
void CipherCase(HMODULE dll) {
  auto encrypt = Export<CipherFn>(dll, "EncryptPwd");
  auto decrypt = Export<CipherFn>(dll, "DecryptPwd");
  auto compare = Export<ComparePwdFn>(dll, "ComparePwd");
  static const char plain[] = "p@ssw0rd42";
  static const char byteWise[] = "GV\x16\x16\x15\x1fJ\x13";  // the older byte-wise form of "p@ssw0rd"
  static unsigned char bytes[16] = {0x47, 0x56, 0x16, 0x16, 0x15, 0x1F, 0x4A, 0x13,
                                    0x35, 0x37, 0x3B, 0xE0, 0xC1, 0xA9, 0x5E, 0x2D};
  static char hex[33];
  const std::string stored = encrypt(plain);
  TimeGroup("cipher", {
      {"HexEncode16",
       [] {
         static const char kDigits[] = "0123456789ABCDEF";
         Escape(bytes);
         for (int i = 0; i < 16; ++i) {
           hex[2 * i] = kDigits[bytes[i] >> 4];
           hex[2 * i + 1] = kDigits[bytes[i] & 0xF];
         }
         hex[32] = '\0';
         Escape(hex);
       },
       "-"},
      {"EncryptPwd", [&] { g_sink[0] = encrypt(plain)[0]; }, "HexEncode16"},
      {"DecryptPwd", [&] { g_sink[0] = decrypt(stored.c_str())[0]; }, "HexEncode16"},
      {"DecryptPwd_ByteWise", [&] { g_sink[0] = decrypt(byteWise)[0]; }, "HexEncode16"},
      {"ComparePwd", [&] { g_sink[0] = static_cast<char>(compare(plain, stored.c_str())); }, "HexEncode16"},
  });
}

std::string ConfigFileBytes() {
  std::string bytes(4096, '\0');
  bytes.replace(0, 4, "8000");
  return bytes;
}

// Record 1 filled as a host's installation would have it: a kind and four scrambled texts.
std::string FilledConfigFileBytes(HMODULE dll) {
  auto encrypt = Export<CipherFn>(dll, "EncryptPwd");
  std::string bytes = ConfigFileBytes();
  bytes.replace(1024, 24, "MSS Microsoft SQL Server");
  const char* credentials[] = {"192.168.0.9", "tav", "sa", "secret"};
  for (int i = 0; i < 4; ++i) bytes.replace(1024 + 32 * (i + 1), 32, encrypt(credentials[i]));
  return bytes;
}

void StoreCase(HMODULE dll, const std::string& folder) {
  auto init = Export<InitConfigFileFn>(dll, "InitConfigFile");
  auto readDB = Export<ReadDBFn>(dll, "ReadDB");
  auto encrypt = Export<CipherFn>(dll, "EncryptPwd");
  auto decrypt = Export<CipherFn>(dll, "DecryptPwd");
  std::vector<std::string> stored;
  for (const char* text : {"192.168.0.9", "tav", "sa", "secret"}) stored.push_back(encrypt(text));
  const std::string path = folder + "bench-config.dat";
  WriteFileBytes(path, FilledConfigFileBytes(dll));
  static char buffer[4096];
  static char t[5][33];
  static const char source[5][33] = {"MSS Microsoft SQL Server", "192.168.0.9", "tav", "sa", "secret"};
  if (init(path.c_str()) != -1 || readDB(1, t[0], t[1], t[2], t[3], t[4]) != -1 || std::strcmp(t[4], "secret") != 0) {
    std::fprintf(stderr, "ReadDB does not give the record written\n");
    std::exit(1);
  }
  TimeGroup("store", {
      {"Copy165Strlen5",
       [] {
         std::memcpy(t, source, sizeof t);
         std::size_t total = 0;
         for (const char* text : t) total += std::strlen(text);
         g_sink[0] = static_cast<char>(total);
       },
       "-"},
      {"ReadDB", [&] { readDB(1, t[0], t[1], t[2], t[3], t[4]); }, "Copy165Strlen5"},
      // The floor of ReadDB: the file holds the four credentials scrambled, and each must be
      // unscrambled as DecryptPwd does.
      {"DecryptPwdFourCredentials",
       [&] {
         for (const std::string& text : stored) g_sink[0] = decrypt(text.c_str())[0];
       },
       "Copy165Strlen5"},
  });
  TimeGroup("store", {
      {"OpenRead4096Close",
       [&] {
         HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
         DWORD got = 0;
         ReadFile(h, buffer, sizeof buffer, &got, nullptr);
         CloseHandle(h);
       },
       "-"},
      {"InitConfigFile", [&] { init(path.c_str()); }, "OpenRead4096Close"},
      {"InitConfigFileThenReadDB",
       [&] {
         init(path.c_str());
         readDB(1, t[0], t[1], t[2], t[3], t[4]);
       },
       "OpenRead4096Close"},
  });
  DeleteFileA(path.c_str());
}

SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX c{};
  c.cb = sizeof c;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof c);
  // Wine leaves PrivateUsage at 0 but fills PagefileUsage, which Windows sets to the same.
  return std::max(c.PrivateUsage, c.PagefileUsage);
}

SIZE_T WorkingSet() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return c.WorkingSetSize;
}

// Opens a small file of the host's folder, reads it whole and closes it.
void ReadSmallFile(const char* name) {
  static char buffer[65536];
  static const std::string folder = HostFolder();
  HANDLE h = CreateFileA((folder + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD got = 0;
  ReadFile(h, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(h);
}

// The bytes of every module image mapped into the process now. This program imports what a
// host with windows has (the window system and graphics libraries), and the common
// controls and dialogs only when the dialog case asks for them, so that a library that
// imports those shows them here.
double MappedImageBytes() {
  HMODULE modules[1024];
  DWORD needed = 0;
  if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed)) return 0;
  double total = 0;
  for (DWORD i = 0; i < std::min<DWORD>(needed / sizeof(HMODULE), 1024); ++i) {
    MODULEINFO info{};
    if (GetModuleInformation(GetCurrentProcess(), modules[i], &info, sizeof info)) total += info.SizeOfImage;
  }
  return total;
}

// What loading a library maps in images: its own and every library it pulls in.
void MappedImages(const char* label, const std::vector<const char*>& libraries) {
  const double before = MappedImageBytes();
  std::vector<HMODULE> loaded;
  for (const char* name : libraries) loaded.push_back(LoadOrDie(name));
  Value("memory", label, MappedImageBytes() - before, "bytes");
  for (HMODULE m : loaded) FreeLibrary(m);
}

// Library load and unload with the user settings file and a small language file present,
// against the empty DLL. Neither library may be loaded already.
void LoadCase() {
  MappedImages("bench_empty.dll_MappedImagesAdded", {"bench_empty.dll"});
  MappedImages("TAVKey70.dll_MappedImagesAdded", {"TAVKey70.dll"});
  // For comparison: what the dialog's system libraries map once the dialog is used.
  MappedImages("DialogSystemDlls_MappedImagesAdded", {"comctl32.dll", "comdlg32.dll"});
  TimeGroup("load", {
      {"LoadFreeEmptyDll", [] { FreeLibrary(LoadOrDie("bench_empty.dll")); }, "-"},
      {"LoadFreeTAVKey70", [] { FreeLibrary(LoadOrDie("TAVKey70.dll")); }, "LoadFreeEmptyDll"},
      // Floors: the C++ runtime's own start-up and end, and the empty DLL plus the reading of
      // the two small files that the library reads when it loads.
      {"LoadFreeCxxFloorDll", [] { FreeLibrary(LoadOrDie("bench_cxx_floor.dll")); }, "LoadFreeEmptyDll"},
      {"LoadFreeEmptyDllReadTwoFiles",
       [] {
         FreeLibrary(LoadOrDie("bench_empty.dll"));
         for (const char* name : {"tavusr70.ini", "TAVKey70.lng"}) ReadSmallFile(name);
       },
       "LoadFreeEmptyDll"},
  }, 30e6, 7);
  // A host program with windows of its own usually has the system libraries that the
  // library imports (the common dialogs among them) loaded already; then only the library
  // itself is loaded and unloaded.
  for (const char* system : {"comdlg32.dll", "comctl32.dll", "advapi32.dll", "gdi32.dll"}) LoadOrDie(system);
  TimeGroup("load", {
      {"LoadFreeEmptyDll_SystemDllsResident", [] { FreeLibrary(LoadOrDie("bench_empty.dll")); }, "-"},
      {"LoadFreeTAVKey70_SystemDllsResident", [] { FreeLibrary(LoadOrDie("TAVKey70.dll")); },
       "LoadFreeEmptyDll_SystemDllsResident"},
  }, 30e6, 7);

  // What staying loaded costs in memory, after one load and unload has warmed the loader.
  for (const char* name : {"bench_empty.dll", "bench_cxx_floor.dll", "TAVKey70.dll"}) {
    const SIZE_T privateBefore = PrivateBytes(), workingBefore = WorkingSet();
    HMODULE m = LoadOrDie(name);
    const double privateAdded = static_cast<double>(PrivateBytes()) - static_cast<double>(privateBefore);
    const double workingAdded = static_cast<double>(WorkingSet()) - static_cast<double>(workingBefore);
    FreeLibrary(m);
    std::string label = std::string(name) + "_PrivateBytesAdded";
    Value("memory", label.c_str(), privateAdded, "bytes");
    label = std::string(name) + "_WorkingSetAdded";
    Value("memory", label.c_str(), workingAdded, "bytes");
  }
}

// The DLL against the empty DLL and against bench_cxx_floor.dll, the least that the C++
// runtime with exceptions, strings, vectors and a function-local static costs a DLL built the
// same way.
void SizeCase(const std::string& folder) {
  for (const char* name : {"bench_empty.dll", "bench_cxx_floor.dll", "TAVKey70.dll"}) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA((folder + name).c_str(), GetFileExInfoStandard, &data);
    std::string label = std::string(name) + "_FileSize";
    Value("size", label.c_str(), static_cast<double>(data.nFileSizeLow), "bytes");
  }
}

// ---- the settings dialog against a plain dialog ----

// Cancels whichever top-level window of this thread is showing, once the thread's queue has
// nothing left to do: no input, no posted or sent message and no window waiting for paint.
// Runs as a thread timer, which any modal loop on the thread dispatches.
HWND g_shown = nullptr;
long g_cancels = 0;  // dialogs found showing and cancelled

BOOL CALLBACK FindShown(HWND w, LPARAM) {
  if (IsWindowVisible(w) && IsWindowEnabled(w)) {
    g_shown = w;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindCancelButton(HWND w, LPARAM out) {
  char text[64] = {};
  GetWindowTextA(w, text, sizeof text);
  // The settings dialog's cancel button, "取消(&C)" in GBK, or IDCANCEL in a plain dialog.
  if (std::strcmp(text, "\xC8\xA1\xCF\xFB(&C)") == 0 || GetDlgCtrlID(w) == IDCANCEL) {
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK CancelWhenIdle(HWND, UINT, UINT_PTR, DWORD) {
  if (GetQueueStatus(QS_ALLINPUT) != 0) return;
  g_shown = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindShown, 0);
  if (!g_shown) return;
  HWND cancel = nullptr;
  EnumChildWindows(g_shown, FindCancelButton, reinterpret_cast<LPARAM>(&cancel));
  ++g_cancels;
  if (cancel)
    PostMessageA(cancel, BM_CLICK, 0, 0);
  else
    PostMessageA(g_shown, WM_COMMAND, IDCANCEL, 0);
}

// An in-memory dialog template with the controls of the settings dialog's first page
// (tab control, group box, labels, edit boxes, buttons), built word by word.
class DialogTemplate {
 public:
  DialogTemplate(const char* caption, short cx, short cy) {
    Align();
    DLGTEMPLATE t{};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.cx = cx;
    t.cy = cy;
    Put(&t, sizeof t);
    Word(0);  // no menu
    Word(0);  // default class
    Text(caption);
    Word(9);  // font size, then face
    Text("MS Shell Dlg");
  }
  void Control(const char* cls, const char* text, DWORD style, short x, short y, short cx, short cy, WORD id,
               bool visible = true) {
    Align();
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | (visible ? WS_VISIBLE : 0);
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    Put(&item, sizeof item);
    Text(cls);
    Text(text);
    Word(0);  // no creation data
    ++reinterpret_cast<DLGTEMPLATE*>(bytes_.data())->cdit;
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

 private:
  void Put(const void* p, std::size_t n) {
    const auto* b = static_cast<const char*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Word(WORD w) { Put(&w, sizeof w); }
  void Align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  void Text(const char* ansi) {
    wchar_t wide[256];
    int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 256);
    Put(wide, static_cast<std::size_t>(n) * sizeof(wchar_t));
  }
  std::vector<char> bytes_;
};

INT_PTR CALLBACK PlainDialogProc(HWND w, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK)) {
    EndDialog(w, LOWORD(wp));
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

const DialogTemplate& PlainDialog() {
  static const DialogTemplate t = [] {
    DialogTemplate d("\xB2\xCE\xCA\xFD\xC9\xE8\xD6\xC3", 250, 200);  // 参数设置
    d.Control(WC_TABCONTROLA, "", WS_TABSTOP, 5, 5, 240, 165, 100);
    d.Control("BUTTON", "\xCA\xFD\xBE\xDD\xBF\xE2", BS_GROUPBOX, 15, 25, 220, 130, 101);
    const char* labels[] = {"Server", "Database", "Login", "Password", "Kind"};
    for (int i = 0; i < 5; ++i) {
      d.Control("STATIC", labels[i], SS_LEFT, 25, static_cast<short>(40 + 22 * i), 50, 10, static_cast<WORD>(110 + i));
      d.Control("EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 80, static_cast<short>(38 + 22 * i), 140, 14,
                static_cast<WORD>(120 + i));
    }
    // The driver page: seven rows of check box, edit box, browse and setup buttons, hidden
    // behind the first page as the settings dialog's second tab sheet is.
    for (int row = 0; row < 7; ++row) {
      const short y = static_cast<short>(30 + 18 * row);
      const WORD id = static_cast<WORD>(200 + 4 * row);
      d.Control("BUTTON", "Driver", BS_AUTOCHECKBOX | WS_TABSTOP, 15, y, 60, 12, id, false);
      d.Control("EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 80, y, 100, 14, static_cast<WORD>(id + 1), false);
      d.Control("BUTTON", "...", BS_PUSHBUTTON | WS_TABSTOP, 185, y, 20, 14, static_cast<WORD>(id + 2), false);
      d.Control("BUTTON", "Setup", BS_PUSHBUTTON | WS_TABSTOP, 208, y, 30, 14, static_cast<WORD>(id + 3), false);
    }
    d.Control("BUTTON", "\xC8\xB7\xB6\xA8(&O)", BS_PUSHBUTTON | WS_TABSTOP, 130, 178, 55, 16, IDOK);
    d.Control("BUTTON", "\xC8\xA1\xCF\xFB(&C)", BS_PUSHBUTTON | WS_TABSTOP, 190, 178, 55, 16, IDCANCEL);
    return d;
  }();
  return t;
}

void DialogCase(HMODULE dll, const std::string& folder, const char* variant) {
  auto init = Export<InitConfigFileFn>(dll, "InitConfigFile");
  auto show = Export<ShowPropertiesFn>(dll, "ShowConfigProperties");
  const std::string path = folder + "bench-config.dat";
  WriteFileBytes(path, ConfigFileBytes());
  init(path.c_str());
  // The plain dialog's tab control, from the common controls loaded here (not imported, so
  // that the load case sees what the library itself maps).
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto initControls = reinterpret_cast<InitFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadOrDie("comctl32.dll"), "InitCommonControlsEx")));
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  if (!initControls || !initControls(&icc)) {
    std::fprintf(stderr, "cannot register the common controls\n");
    std::exit(1);
  }
  // Each run must have shown a dialog that the timer then cancelled; a run that returns
  // without showing one would time nothing.
  long runs = 0;
  auto withTimer = [&](auto&& run) {
    UINT_PTR timer = SetTimer(nullptr, 0, 1, CancelWhenIdle);
    run();
    KillTimer(nullptr, timer);
    ++runs;
  };
  const std::string dialogName = std::string("SettingsDialog_") + variant;
  const std::string plainName = std::string("PlainTemplateDialog_") + variant;
  TimeGroup("dialog", {
      {plainName,
       [&] { withTimer([] { DialogBoxIndirectParamA(GetModuleHandleA(nullptr), PlainDialog().get(), nullptr, PlainDialogProc, 0); }); },
       "-"},
      {dialogName, [&] { withTimer([&] { show(nullptr); }); }, plainName},
  }, 300e6, 5);
  if (g_cancels != runs) {
    std::fprintf(stderr, "only %ld of %ld dialog runs showed a dialog\n", g_cancels, runs);
    std::exit(1);
  }
  DeleteFileA(path.c_str());
}

bool Wants(int argc, char** argv, const char* name) {
  if (argc < 2) return std::strcmp(name, "dialog") != 0;  // the dialog needs a display: ask for it
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = HostFolder();
  // The two small files a host program's folder holds: the user settings file and the
  // language file. "dialog-en" chooses English, so that the dialog is translated.
  const bool english = Wants(argc, argv, "dialog-en");
  WriteFileBytes(folder + "tavusr70.ini", std::string("[\xD3\xEF\xD1\xD4\xC9\xE8\xD6\xC3]\r\n\xCF\xB5\xCD\xB3\xD3\xEF\xD1\xD4=") +
                                              (english ? "EN" : "CN") + "\r\n");
  if (GetFileAttributesA((folder + "TAVKey70.lng").c_str()) == INVALID_FILE_ATTRIBUTES)
    WriteFileBytes(folder + "TAVKey70.lng", "[TConfigPropertiesForm]\r\nCaption=Settings\r\n");

  if (Wants(argc, argv, "load")) LoadCase();  // before anything keeps the library loaded
  if (Wants(argc, argv, "size")) SizeCase(folder);
  HMODULE dll = LoadOrDie("TAVKey70.dll");
  if (Wants(argc, argv, "cipher")) CipherCase(dll);
  if (Wants(argc, argv, "store")) StoreCase(dll, folder);
  if (Wants(argc, argv, "dialog")) DialogCase(dll, folder, "CN");
  if (english) DialogCase(dll, folder, "EN");
  FreeLibrary(dll);
  return 0;
}
