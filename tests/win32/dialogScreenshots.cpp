// Shows each page of the settings dialog with sample settings and saves a picture of it as
// a BMP file: dialogScreenshots.exe <folder>. scripts/screenshots.sh runs it under Xvfb and
// turns the pictures into PNG files.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/system.h"
#include "store/configDialog.h"
#include "store/unitKeyFile.h"
#include "store/unitKeyFileExports.h"

namespace {

std::string g_picture;  // where the next capture goes

BOOL CALLBACK FindDialogWindow(HWND hwnd, LPARAM found) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (lstrcmpA(name, "TConfigPropertiesForm") == 0 && IsWindowVisible(hwnd)) {
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The window as the screen shows it, frame and caption included, as a 24-bit BMP file.
bool Capture(HWND hwnd, const std::string& file) {
  RECT r;
  GetWindowRect(hwnd, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const int stride = (width * 3 + 3) & ~3;
  std::vector<char> bits(static_cast<std::size_t>(stride) * height);
  GetDIBits(memory, bitmap, 0, height, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof header + sizeof info;
  header.bfSize = header.bfOffBits + static_cast<DWORD>(bits.size());
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  std::fwrite(&header, sizeof header, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::fwrite(bits.data(), 1, bits.size(), out);
  return std::fclose(out) == 0;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindDialogWindow, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;
  KillTimer(nullptr, timer);
  if (!Capture(dialog, g_picture)) std::fprintf(stderr, "cannot write %s\n", g_picture.c_str());
  PostMessageA(dialog, WM_CLOSE, 0, 0);
}

void Show(int page, const std::string& picture) {
  g_picture = picture;
  // Long enough for the windows to have been painted.
  SetTimer(nullptr, 0, 700, &Tick);
  tav::EditConfigFile(tav::ConfigFilePath, tav::ConfigImage, 0, page);  // closed as Cancel once the picture is taken
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialogScreenshots <folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "\\";
  tav::os::InstallWindowLayer();
  tav::ConfigFilePath = folder + "sample.cfg";
  tav::NewConfigImage(tav::ConfigImage);
  tav::WriteDBRecord(1, {"MSS Microsoft SQL Server", "192.168.1.10", "tav70", "sa", "secret"}, tav::ConfigImage);
  tav::WriteDriverSlot(1, "UserCard.dll", true, tav::ConfigImage);
  tav::WriteDriverSlot(2, "KitchenPrn.dll", true, tav::ConfigImage);
  tav::WriteDriverSlot(4, "BillPrn.dll", false, tav::ConfigImage);
  tav::WriteDriverSlot(5, "MoneyBox.dll", true, tav::ConfigImage);
  tav::SaveConfigFile(tav::ConfigFilePath, tav::ConfigImage);
  Show(0, folder + "settings-database.bmp");
  Show(1, folder + "settings-drivers.bmp");
  DeleteFileA(tav::ConfigFilePath.c_str());
  return 0;
}
