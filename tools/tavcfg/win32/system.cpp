// The tool's questions to Windows, through the ANSI functions as the library's file layer.
#include "tools/tavcfg/system.h"

#include <windows.h>

#include <iostream>

namespace tav::tool::sys {

namespace {

// Turns a code into the parenthesised tail that the obstacle sentences share, such as " (Access is
// denied)" on an English system.
std::string Quoted(DWORD error) { return " (" + SystemMessage(error) + ")"; }

// Owns one handle; INVALID_HANDLE_VALUE when the open failed.
struct Handle {
  HANDLE h;
  explicit Handle(HANDLE handle) : h(handle) {}
  // An open that failed leaves nothing to close. The error functions below rely on this: they read
  // GetLastError while the object is still alive, and for a failed open no CloseHandle follows.
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h != INVALID_HANDLE_VALUE; }
};

// What a replace needs of the target: delete access past every other open handle.
DWORD OpenForReplaceError(const std::string& path) {
  // Sharing everything keeps this check from failing merely because others have the file open. It
  // still gets a sharing violation when one of them opened the file without FILE_SHARE_DELETE,
  // which is what would block a replace. OPEN_EXISTING means the check never creates the file.
  Handle file(::CreateFileA(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid() ? ERROR_SUCCESS : ::GetLastError();
}

// Whether a new file can be made in folder: one of our own, gone again when closed.
DWORD CreateInFolderError(const std::string& folder) {
  // The process id keeps the probes of two tools running at once apart. CREATE_NEW refuses a name
  // already present, so delete-on-close can only remove a file made here.
  const std::string probe = folder + "\\.~tavcfg-probe-" + std::to_string(::GetCurrentProcessId()) + ".tmp";
  Handle file(::CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return file.valid() ? ERROR_SUCCESS : ::GetLastError();
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  // "C:a.cfg" gives "C:.", the current folder of that drive, and "a.cfg" gives ".".
  if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "." : ".";
  // A root keeps its separator: "C:\a.cfg" gives "C:\", because "C:" alone would mean the drive's
  // current folder.
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string SystemMessage(unsigned long code) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence the
  // cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
  // arguments are passed for them.
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n && text ? std::string(text, n) : "system error " + std::to_string(code);
  if (text) ::LocalFree(text);
  // System messages end in a full stop and a line break; both go, so that the text fits inside a
  // sentence or parentheses.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  return message;
}

std::string SaveObstacle(const std::string& path) {
  const std::string folder = FolderOf(path);
  const DWORD folderAttributes = ::GetFileAttributesA(folder.c_str());
  if (folderAttributes == INVALID_FILE_ATTRIBUTES)
    return "the folder " + folder + " does not exist" + Quoted(::GetLastError()) + "; create it first";
  if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) return folder + " is not a folder";
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  // A file that does not exist yet is no obstacle; only the folder probe below then decides.
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // No call has failed here, so the code is supplied by hand to give Quoted a message.
    if (attributes & FILE_ATTRIBUTE_READONLY)
      return "the file is read-only" + Quoted(ERROR_ACCESS_DENIED) +
             "; clear its read-only attribute (attrib -r) if it may be changed";
    const DWORD open = OpenForReplaceError(path);
    if (open == ERROR_SHARING_VIOLATION || open == ERROR_LOCK_VIOLATION)
      return "the file is in use by another program" + Quoted(open) + "; close that program and try again";
    if (open == ERROR_ACCESS_DENIED)
      return "this user may not replace the file" + Quoted(open) + "; run as a user who may change it";
  }
  // Needed even when the file itself passed, since a save also creates a new file in the folder.
  // Open errors not named above end up here too.
  const DWORD create = CreateInFolderError(folder);
  if (create == ERROR_ACCESS_DENIED || create == ERROR_WRITE_PROTECT)
    return "the folder " + folder + " is not writable for this user" + Quoted(create) +
           "; a save writes a new file beside the old one, so run as a user who may write in that folder";
  if (create != ERROR_SUCCESS) return "a new file cannot be made in the folder " + folder + Quoted(create);
  return "";
}

std::string ReadObstacle(const std::string& path) {
  Handle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.valid()) return "";
  const DWORD error = ::GetLastError();
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
    return "the file is in use by another program" + Quoted(error) + "; close that program and try again";
  if (error == ERROR_ACCESS_DENIED) return "this user may not read it" + Quoted(error);
  // Other errors, a missing file among them, are reported in the system's words alone.
  return SystemMessage(error);
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data {};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // Widened before the shift, which would be undefined on 32 bits: high 1 and low 0 give
  // 4294967296.
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Opened without sharing, so that a second holder cannot open it at all, and deleted when
// the last handle goes, which the system does for a killed holder too.
LockAttempt TryLockFile(const std::string& lockPath, std::intptr_t& handle, unsigned long& error) {
  // The open handle is the lock, not the file's existence: OPEN_ALWAYS also takes a lock file that
  // is already there but that nobody holds.
  HANDLE h = ::CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    handle = reinterpret_cast<std::intptr_t>(h);
    return LockAttempt::Taken;
  }
  // Saved first, because GetFileAttributesA below can overwrite the last error. Access denied
  // counts as Held only while the lock file exists; otherwise, as in a folder without write
  // permission, it is Failed.
  error = ::GetLastError();
  // A lock file being deleted refuses new opens with access denied for a moment.
  const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                    (error == ERROR_ACCESS_DENIED && ::GetFileAttributesA(lockPath.c_str()) != INVALID_FILE_ATTRIBUTES);
  return held ? LockAttempt::Held : LockAttempt::Failed;
}

// Closing the handle also deletes the file, through FILE_FLAG_DELETE_ON_CLOSE, so the path is not
// needed.
void ReleaseLockFile(const std::string&, std::intptr_t handle) { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

bool CreateOwnerOnlyPlaceholder(const std::string&) { return false; }

std::uint64_t MonotonicMilliseconds() { return ::GetTickCount64(); }

void SleepMilliseconds(unsigned ms) { ::Sleep(ms); }

bool StdinIsTerminal() {
  DWORD mode = 0;
  // The call succeeds only for a console handle, so a pipe or a redirected file gives false.
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::string> ReadHiddenLine(const std::string& prompt) {
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD before = 0;
  // When input is redirected there is no echo to turn off, and the line is read as it comes.
  const bool canHide = ::GetConsoleMode(in, &before) != 0;
  if (canHide) ::SetConsoleMode(in, before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::cerr << prompt << std::flush;
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  // Restored before any return, end of input included, or the console would stay without echo
  // after the tool exits.
  if (canHide) ::SetConsoleMode(in, before);
  // The user's Enter was not echoed, so the cursor is still on the prompt's line.
  std::cerr << "\n";
  // End of input gives nothing, while a bare Enter gives an empty string.
  if (!got) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace tav::tool::sys
