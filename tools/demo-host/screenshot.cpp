/*
 * Copies the screen pixels under a window's outer rectangle into a memory bitmap, reads them back
 * as 24-bit rows and writes those rows behind two BMP headers. The pixels come from the screen and
 * not from the window, so whatever covers the window is in the picture too. The GDI handles sit in
 * small structs whose destructors release them on the early returns as well as at the end.
 */
#include "screenshot.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace demo {

namespace {

// Owners of the GDI objects a picture needs.
struct ScreenDC {
  HDC dc = ::GetDC(nullptr);
  ~ScreenDC() {
    if (dc) ::ReleaseDC(nullptr, dc);
  }
};
struct MemoryDC {
  HDC dc;
  explicit MemoryDC(HDC like) : dc(::CreateCompatibleDC(like)) {}
  ~MemoryDC() {
    if (dc) ::DeleteDC(dc);
  }
};
struct Bitmap {
  HBITMAP bitmap;
  Bitmap(HDC like, int w, int h) : bitmap(::CreateCompatibleBitmap(like, w, h)) {}
  ~Bitmap() {
    if (bitmap) ::DeleteObject(bitmap);
  }
};
// Puts the previous object back when the scope ends, since a DC should not be deleted with a
// foreign bitmap still selected.
struct Selection {
  HDC dc;
  HGDIOBJ old;
  Selection(HDC d, HGDIOBJ obj) : dc(d), old(::SelectObject(d, obj)) {}
  ~Selection() { ::SelectObject(dc, old); }
};

bool WriteBmp(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rows) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as GetDIBits delivered it
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  file.bfType = 0x4D42;  // "BM"
  // The pixel rows start right behind the two headers: 14 + 40 = 54 bytes.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(rows.size());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
  return static_cast<bool>(out);
}

}  // namespace

bool SaveWindowPicture(HWND window, const std::string& path) {
  RECT r{};
  if (!::IsWindow(window) || !::GetWindowRect(window, &r)) return false;
  // Everything in front is drawn before the screen is read.
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  ScreenDC screen;
  MemoryDC mem(screen.dc);
  Bitmap bitmap(screen.dc, w, h);
  if (!screen.dc || !mem.dc || !bitmap.bitmap) return false;
  {
    // The inner scope ends the selection before GetDIBits runs, which requires that the bitmap is
    // not selected into a DC.
    Selection select(mem.dc, bitmap.bitmap);
    if (!::BitBlt(mem.dc, 0, 0, w, h, screen.dc, r.left, r.top, SRCCOPY)) return false;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // A positive height asks for the bottom row first, the order WriteBmp declares in its own
  // header, so no row has to be flipped.
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // BMP rows are padded to a multiple of four bytes: w = 5 gives 15 + 3 = 18, rounded down to 16.
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(h));
  if (!::GetDIBits(mem.dc, bitmap.bitmap, 0, static_cast<UINT>(h), rows.data(), &info, DIB_RGB_COLORS)) return false;
  return WriteBmp(path, w, h, rows);
}

}  // namespace demo
