/*
 * Keeps one shared count of live system objects that the wrapper types raise on creation and lower
 * on release. GDI objects, image lists and window classes leave the count only when the system
 * reports success, so a failed release stays visible in it. Window classes are also counted by
 * name, so nested users share one registration, which the last one removes.
 */
#include "platform/win32/handles.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "platform/win32/systemLibraries.h"

namespace tav::win32 {
namespace {

int g_liveObjects = 0;

std::map<std::string, int>& ClassUsers() {
  static std::map<std::string, int> users;
  return users;
}

}  // namespace

int LiveObjectCount() { return g_liveObjects; }

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  // Looks the module up by an address inside it, and leaves its reference count alone, so no
  // FreeLibrary is owed.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

GdiObject::GdiObject(HGDIOBJ h) : handle(h) {
  if (handle) ++g_liveObjects;
}

GdiObject::~GdiObject() {
  if (handle && DeleteObject(handle)) --g_liveObjects;
}

ImageListHandle::ImageListHandle(HIMAGELIST h) : handle(h) {
  if (handle) ++g_liveObjects;
}

ImageListHandle::~ImageListHandle() {
  if (handle && DialogFunctions().ImageList_Destroy(handle)) --g_liveObjects;
}

void Window::Reset(HWND hwnd) {
  if (hwnd_) {
    // Cleared before DestroyWindow, which sends messages synchronously: get() already returns null
    // while they are handled.
    HWND h = std::exchange(hwnd_, nullptr);
    if (IsWindow(h)) DestroyWindow(h);
    --g_liveObjects;
  }
  hwnd_ = hwnd;
  if (hwnd_) ++g_liveObjects;
}

WindowClass::WindowClass(const std::string& name, WNDPROC proc) : name_(name) {
  int& users = ClassUsers()[name_];
  // Later users of a name keep the first one's procedure; their own proc is ignored.
  if (users++ > 0) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = ThisModule();
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name_.c_str();
  ATOM atom = RegisterClassExA(&wc);
  if (!atom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
    // Left by a run that never finished (its thread died): take the name over.
    UnregisterClassA(name_.c_str(), ThisModule());
    atom = RegisterClassExA(&wc);
  }
  if (!atom) {
    // A constructor that throws gets no destructor call, so the user is taken back here.
    --users;
    throw std::runtime_error("cannot register window class " + name_);
  }
  ++g_liveObjects;
}

WindowClass::~WindowClass() {
  if (--ClassUsers()[name_] > 0) return;
  if (UnregisterClassA(name_.c_str(), ThisModule())) --g_liveObjects;
}

}  // namespace tav::win32
