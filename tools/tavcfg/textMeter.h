// How wide a caption is in the settings dialog's font, for telling a translator which texts
// the dialog's fixed layout will cut.
//
// The dialog takes the system's message font. On Windows the meter selects that very font
// and measures with the system's own text metrics, at the screen's resolution. Natively there
// is no such font: the meter uses a table of that font's widths as a Chinese Windows gives
// it ("MS Shell Dlg", 12 pixels high, at 96 pixels per inch): one width for each ASCII
// character and 12 pixels for every double-byte character.
//
// Texts are GBK bytes of one line, with the accelerator marks already taken out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tav::tool {

class TextMeter {
 public:
  TextMeter();
  ~TextMeter();
  TextMeter(const TextMeter&) = delete;
  TextMeter& operator=(const TextMeter&) = delete;

  int Width(std::string_view line) const;
  int LineHeight() const { return lineHeight_; }
  // What a check box's box and the gap after it take from the left of the control.
  int CheckBoxIndent() const { return checkBoxIndent_; }
  // The layout's 96-per-inch pixels at the screen's resolution, as the forms scale them.
  int Scaled(int layoutPixels) const { return layoutPixels * pixelsPerInch_ / 96; }
  // How the widths are found, for the report.
  const std::string& Description() const { return description_; }

 private:
  std::uintptr_t font_ = 0;  // Windows: the message font, selected into dc_
  std::uintptr_t dc_ = 0;
  int lineHeight_ = 14;
  int checkBoxIndent_ = 16;
  int pixelsPerInch_ = 96;
  std::string description_;
};

}  // namespace tav::tool
