// Shows each page of the settings dialog with sample settings and saves a picture of it as
// a BMP file, and the texts its windows show as a text file: dialogScreenshots.exe <folder>
// writes settings-database.bmp/.txt and settings-drivers.bmp/.txt. It starts the dialog's
// module as the library's load does, so a tavusr70.ini and TAVKey70.lng beside the program
// translate the dialog. scripts/screenshots.sh runs it under Xvfb and turns the pictures
// into PNG files.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "forms/frmConfigProperties.h"
#include "platform/system.h"
#include "platform/win32/windowLayer.h"
#include "store/configDialog.h"
#include "translate/unitTranslate.h"
#include "store/unitKeyFile.h"

namespace {

std::string g_picture;  // where the next capture goes, without its extension
std::string g_path;        // the sample configuration file
tav::ImageBytes g_image{};  // its image while the dialog shows it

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

std::string WindowText(HWND hwnd) {
  char text[512] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

// A line break in a text is written as the language file writes it.
std::string OneLine(const std::string& text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      line += "\\n";
      ++i;
    } else {
      line += text[i];
    }
  }
  return line;
}

// What the windows show, one "name=text" line each (the form's own as "Caption"), found by
// the ids the window layer gives the components' windows.
struct ChildSearch {
  int id;
  HWND found = nullptr;
};

BOOL CALLBACK MatchId(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  if (GetDlgCtrlID(hwnd) != search->id) return TRUE;
  search->found = hwnd;
  return FALSE;
}

bool WriteTexts(HWND dialog, const std::string& file) {
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  std::fprintf(out, "Caption=%s\r\n", OneLine(WindowText(dialog)).c_str());
  for (std::size_t i = 0; i < tav::kConfigPropertiesComponents.size(); ++i) {
    ChildSearch search{tav::win32::kFirstControlId + static_cast<int>(i)};
    EnumChildWindows(dialog, &MatchId, reinterpret_cast<LPARAM>(&search));
    if (!search.found) continue;  // no window: an image list, a file dialog
    std::fprintf(out, "%s=%s\r\n", tav::kConfigPropertiesComponents[i].name, OneLine(WindowText(search.found)).c_str());
  }
  return std::fclose(out) == 0;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindDialogWindow, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;
  KillTimer(nullptr, timer);
  if (!Capture(dialog, g_picture + ".bmp")) std::fprintf(stderr, "cannot write %s.bmp\n", g_picture.c_str());
  if (!WriteTexts(dialog, g_picture + ".txt")) std::fprintf(stderr, "cannot write %s.txt\n", g_picture.c_str());
  PostMessageA(dialog, WM_CLOSE, 0, 0);
}

void Show(int page, const std::string& picture) {
  g_picture = picture;
  // Long enough for the windows to have been painted.
  SetTimer(nullptr, 0, 700, &Tick);
  tav::EditConfigFile(g_path, g_image, 0, page);  // closed as Cancel once the picture is taken
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialogScreenshots <folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "\\";
  // The window layer, then the translator with the files beside the program, as at load.
  tav::os::InstallWindowLayer();
  tav::LoadTranslatorAtLoadTime();
  g_path = folder + "sample.cfg";
  tav::NewConfigImage(g_image);
  tav::WriteDBRecord(1, {"MSS Microsoft SQL Server", "192.168.1.10", "tav70", "sa", "secret"}, g_image);
  tav::WriteDriverSlot(1, "UserCard.dll", true, g_image);
  tav::WriteDriverSlot(2, "KitchenPrn.dll", true, g_image);
  tav::WriteDriverSlot(4, "BillPrn.dll", false, g_image);
  tav::WriteDriverSlot(5, "MoneyBox.dll", true, g_image);
  tav::SaveConfigFile(g_path, g_image);
  Show(0, folder + "settings-database");
  Show(1, folder + "settings-drivers");
  DeleteFileA(g_path.c_str());
  return 0;
}
