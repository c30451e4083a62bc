// Bit buttons, drawn by the layer: the glyph and the caption side by side in the middle, the
// way the form toolkit lays them out (glyph left, four pixels, caption; a caption of several
// lines as a block, each line centred in it). Also the pictures of the form's picture source
// as image lists, for the glyphs and the page icons.
#include <vector>

#include "platform/win32/buttonWindow.h"
#include "platform/win32/systemLibraries.h"
#include "platform/win32/windowKinds.h"

namespace tav::win32 {
namespace {

class BitButtonPeer final : public ButtonPeer {
 public:
  using ButtonPeer::ButtonPeer;
  void DrawItem(const DRAWITEMSTRUCT& item) override;

 protected:
  void TextShown(const std::string& text) override {
    ButtonPeer::TextShown(text);
    InvalidateRect(hwnd(), nullptr, TRUE);
  }
  void Apply(ControlProperty what) override {
    if (what == ControlProperty::Glyph) {
      InvalidateRect(hwnd(), nullptr, TRUE);
    } else {
      ButtonPeer::Apply(what);
    }
  }
};

// A 16 x 16 picture as an image list with a mask: transparent pixels become magenta in a
// bitmap first, which the mask is then made from.
HIMAGELIST NewImageList() { return DialogFunctions().ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2); }

void AddPicture(HIMAGELIST list, TCustomForm::PictureSource source, int id) {
  constexpr COLORREF kMagenta = RGB(255, 0, 255);
  std::vector<std::uint32_t> pixels = source ? source(id) : std::vector<std::uint32_t>{};
  if (pixels.size() != 16 * 16) pixels.assign(16 * 16, 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 16;
  info.bmiHeader.biHeight = -16;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!bitmap) return;
  auto* out = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // 0x00RRGGBB in a DIB; magenta where the picture is transparent.
    out[i] = (pixels[i] >> 24) ? (pixels[i] & 0xFFFFFF) : 0xFF00FF;
  }
  DialogFunctions().ImageList_AddMasked(list, bitmap, kMagenta);
  DeleteObject(bitmap);
}

void BitButtonPeer::DrawItem(const DRAWITEMSTRUCT& item) {
  auto* button = static_cast<TBitBtn*>(control_);
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pushed = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  const std::string caption = WindowText(item.hwndItem);
  HGDIOBJ oldFont = SelectObject(dc, form_.Font());
  RECT textSize{0, 0, 0, 0};
  if (!caption.empty()) DrawTextA(dc, caption.c_str(), -1, &textSize, DT_CALCRECT);
  const int glyphWidth = button && button->Glyph() ? 16 : 0;
  const int gap = glyphWidth && !caption.empty() ? 4 : 0;
  const int total = glyphWidth + gap + textSize.right;
  const int shift = pushed ? 1 : 0;
  int x = r.left + (r.right - r.left - total) / 2 + shift;
  const int midY = (r.top + r.bottom) / 2 + shift;
  if (glyphWidth) {
    if (HIMAGELIST list = form_.Glyph(button->Glyph())) {
      DialogFunctions().ImageList_DrawEx(list, 0, dc, x, midY - 8, 16, 16, CLR_NONE, CLR_NONE,
                                         ILD_TRANSPARENT | (disabled ? ILD_BLEND50 : 0));
    }
    x += glyphWidth + gap;
  }
  if (!caption.empty()) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT t{x, midY - textSize.bottom / 2, x + textSize.right, midY - textSize.bottom / 2 + textSize.bottom};
    DrawTextA(dc, caption.c_str(), -1, &t, DT_CENTER | DT_TOP);
  }
  SelectObject(dc, oldFont);
  if (item.itemState & ODS_FOCUS) {
    RECT f = item.rcItem;
    InflateRect(&f, -4, -4);
    DrawFocusRect(dc, &f);
  }
}

}  // namespace

const WindowKind kBitButtonKind = {&IsA<TBitBtn>, "BUTTON", BS_OWNERDRAW, 0, false, false, &NewPeer<BitButtonPeer>};

HIMAGELIST FormWindow::Glyph(int id) {
  auto& slot = glyphs_[id];
  if (!slot) {
    slot = std::make_unique<ImageListHandle>(NewImageList());
    if (slot->handle) AddPicture(slot->handle, form_.Pictures, id);
  }
  return slot->handle;
}

HIMAGELIST FormWindow::ImagesOf(TImageList* images) {
  if (!images) return nullptr;
  auto& slot = imageLists_[images];
  if (!slot) {
    slot = std::make_unique<ImageListHandle>(NewImageList());
    if (slot->handle) {
      for (int id : images->ImageResources) AddPicture(slot->handle, form_.Pictures, id);
    }
  }
  return slot->handle;
}


}  // namespace tav::win32
