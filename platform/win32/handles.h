// The Windows objects the window layer owns, each in a small RAII type, and the count of
// those alive: the tests' proof that a shown form leaves nothing behind.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace tav::win32 {

// GDI and USER objects the layer holds right now (fonts, bitmaps, image lists, windows,
// window classes); zero whenever no form is shown.
int LiveObjectCount();

// The module this code is linked into (the DLL, or the test program).
HINSTANCE ThisModule();

struct GdiObject {
  HGDIOBJ handle = nullptr;
  GdiObject() = default;
  explicit GdiObject(HGDIOBJ h);
  ~GdiObject();
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
};

struct ImageListHandle {
  HIMAGELIST handle = nullptr;
  explicit ImageListHandle(HIMAGELIST h);
  ~ImageListHandle();
  ImageListHandle(const ImageListHandle&) = delete;
  ImageListHandle& operator=(const ImageListHandle&) = delete;
};

// A window the layer made. Reset destroys the one held (unless a parent's destruction took
// it already) before taking the next.
class Window {
 public:
  Window() = default;
  ~Window() { Reset(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  void Reset(HWND hwnd = nullptr);
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

// A window class that exists only while a form of it is shown. Classes registered by a
// library stay behind when the library is unloaded, with a window procedure that is gone;
// registering for the time of the run leaves nothing behind. Runs inside runs (a driver's
// setup dialog that shows one of ours again) share the registration.
class WindowClass {
 public:
  WindowClass(const std::string& name, WNDPROC proc);
  ~WindowClass();
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;
  const char* Name() const { return name_.c_str(); }

 private:
  std::string name_;
};

}  // namespace tav::win32
