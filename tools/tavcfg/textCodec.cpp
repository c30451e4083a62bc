// The portable half of the text conversion: where a GBK character starts and ends, and the
// escaping of what is not GBK.
#include "tools/tavcfg/textCodec.h"

#include <cstdint>
#include <cstdio>

namespace tav::tool {

namespace {

// Length of the GBK character that starts at text[i]: 1 for ASCII and the single byte 0x80
// (the euro sign of code page 936), 2 for a lead byte 0x81..0xFE followed by a trail byte
// 0x40..0xFE other than 0x7F; 0 when the bytes there are no character.
std::size_t GbkCharLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  if (lead <= 0x80) return 1;
  if (lead == 0xFF || i + 1 >= text.size()) return 0;
  const auto trail = static_cast<std::uint8_t>(text[i + 1]);
  return (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) ? 2 : 0;
}

std::string HexEscape(std::uint8_t byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
  return buffer;
}

}  // namespace

bool IsValidGbk(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = GbkCharLength(bytes, i);
    if (n == 0 || !ConvertGbkToUtf8(bytes.substr(i, n))) return false;
    i += n;
  }
  return true;
}

std::string ToDisplay(std::string_view stored, Encoding encoding) {
  if (encoding == Encoding::Gbk) return std::string(stored);
  if (auto whole = ConvertGbkToUtf8(stored)) return *whole;
  // Character by character, so that one bad byte does not hide the rest of the text.
  std::string out;
  for (std::size_t i = 0; i < stored.size();) {
    std::size_t n = GbkCharLength(stored, i);
    std::optional<std::string> piece;
    if (n != 0) piece = ConvertGbkToUtf8(stored.substr(i, n));
    if (piece) {
      out += *piece;
      i += n;
    } else {
      out += HexEscape(static_cast<std::uint8_t>(stored[i]));
      ++i;
    }
  }
  return out;
}

std::string FromInput(std::string_view typed, Encoding encoding, const std::string& what) {
  if (encoding == Encoding::Gbk) return std::string(typed);
  if (auto gbk = ConvertUtf8ToGbk(typed)) return *gbk;
  throw ToolError(what + ": not valid UTF-8, or holds a character that GBK cannot represent");
}

}  // namespace tav::tool
