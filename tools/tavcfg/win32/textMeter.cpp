// On Windows the dialog's own font is measured: the system message font, as the forms take
// it, selected into a screen device context.
#include <windows.h>

#include <cstdlib>

#include "platform/system.h"
#include "tools/tavcfg/textMeter.h"
#include "tools/tavcfg/textCodec.h"

namespace tav::tool {

namespace {

HDC Dc(std::uintptr_t dc) { return reinterpret_cast<HDC>(dc); }

}  // namespace

TextMeter::TextMeter() {
  TFont font;
  if (!os::QueryMessageFont(font, font_)) throw ToolError("cannot get the system's message font to measure the texts");
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    os::DeleteFont(font_);
    throw ToolError("cannot make a device context to measure the texts");
  }
  dc_ = reinterpret_cast<std::uintptr_t>(dc);
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(font_));
  TEXTMETRICA metrics{};
  if (GetTextMetricsA(dc, &metrics)) lineHeight_ = metrics.tmHeight;
  // The box of a check box, then half a digit's width before the caption, as the button
  // control draws it.
  SIZE digit{};
  GetTextExtentPoint32A(dc, "0", 1, &digit);
  checkBoxIndent_ = GetSystemMetrics(SM_CXMENUCHECK) + digit.cx / 2;
  pixelsPerInch_ = os::ScreenPixelsPerInch();
  description_ = "the system message font \"" + font.Name + "\", " + std::to_string(std::abs(font.Height)) +
                 " pixels high, at " + std::to_string(pixelsPerInch_) + " pixels per inch";
}

TextMeter::~TextMeter() {
  DeleteDC(Dc(dc_));
  os::DeleteFont(font_);
}

int TextMeter::Width(std::string_view line) const {
  SIZE size{};
  if (line.empty() || !GetTextExtentPoint32A(Dc(dc_), line.data(), static_cast<int>(line.size()), &size)) return 0;
  return size.cx;
}

}  // namespace tav::tool
