// Without a window system, widths come from a table of the dialog's font as a Chinese
// Windows gives it: "MS Shell Dlg", 12 pixels high, 96 pixels per inch. Line height and the
// check box's indent (a 13-pixel box and half the width of a digit) are that font's too.
#include "tools/tavcfg/textMeter.h"

#include <cstdint>

namespace tav::tool {

namespace {

// Advance widths of the characters 0x20..0x7E.
constexpr std::uint8_t kAsciiWidths[95] = {
    3, 3, 5, 8, 7, 10, 8, 3, 4, 4, 7, 7, 3, 4, 3, 4,   // space to /
    7, 7, 7, 7, 7, 7,  7, 7, 7, 7, 3, 3, 7, 7, 7, 5,   // 0 to ?
    10, 7, 7, 7, 8, 6, 6, 8, 8, 4, 3, 7, 6, 10, 9, 9,  // @ to O
    7, 9, 7, 6, 6, 8,  7, 11, 7, 6, 6, 4, 4, 4, 6, 5,  // P to _
    7, 6, 7, 6, 7, 6,  4, 6, 7, 3, 3, 6, 3, 11, 7, 7,  // ` to o
    7, 7, 5, 5, 4, 7,  6, 9, 6, 6, 5, 4, 7, 4, 7,      // p to ~
};
constexpr int kDoubleByteWidth = 12;
constexpr int kOtherWidth = 7;  // control characters and the single byte 0x80

}  // namespace

TextMeter::TextMeter()
    : description_("a table of the widths of the dialog's font on a Chinese Windows (\"MS Shell Dlg\", "
                   "12 pixels, 96 pixels per inch)") {}

TextMeter::~TextMeter() = default;

int TextMeter::Width(std::string_view line) const {
  int width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(line[i]);
    if (c >= 0x20 && c <= 0x7E) {
      width += kAsciiWidths[c - 0x20];
    } else if (c >= 0x81 && c <= 0xFE && i + 1 < line.size()) {
      width += kDoubleByteWidth;
      ++i;
    } else {
      width += kOtherWidth;
    }
  }
  return width;
}

}  // namespace tav::tool
