// The portable half of the text conversion: where a GBK character starts and ends, and the
// escaping of what is not GBK.
#include "tools/tavcfg/textCodec.h"

#include <algorithm>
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

namespace {

// Length of the well-formed UTF-8 character at text[i], 0 when there is none: no overlong
// forms, no surrogates, nothing beyond U+10FFFF.
std::size_t Utf8CharLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<std::uint8_t>(text[i + k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
  }
  return n;
}

}  // namespace

bool IsUtf8Text(std::string_view bytes) {
  bool beyondAscii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = Utf8CharLength(bytes, i);
    if (n == 0) return false;
    beyondAscii |= n > 1;
    i += n;
  }
  return beyondAscii;
}

namespace {

std::optional<std::string> FromGbk(std::string_view gbk, Encoding encoding) {
  if (encoding == Encoding::Ansi) return ConvertBetweenCodePages(936, ActiveCodePage(), gbk);
  return ConvertGbkToUtf8(gbk);
}

}  // namespace

std::string ToDisplay(std::string_view stored, Encoding encoding) {
  if (encoding == Encoding::Gbk) return std::string(stored);
  if (auto whole = FromGbk(stored, encoding)) return *whole;
  // Character by character, so that one bad byte does not hide the rest of the text.
  std::string out;
  for (std::size_t i = 0; i < stored.size();) {
    std::size_t n = GbkCharLength(stored, i);
    std::optional<std::string> piece;
    if (n != 0) piece = FromGbk(stored.substr(i, n), encoding);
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
  if (encoding == Encoding::Ansi) {
    if (auto gbk = ConvertBetweenCodePages(ActiveCodePage(), 936, typed)) return *gbk;
    throw ToolError(what + ": holds a character that GBK cannot represent exactly (typed in code page " +
                    std::to_string(ActiveCodePage()) + ")");
  }
  if (auto gbk = ConvertUtf8ToGbk(typed)) return *gbk;
  throw ToolError(what + ": not valid UTF-8, or holds a character that GBK cannot represent");
}

std::string StorableValue(std::string_view typed, Encoding encoding, std::size_t limit, const std::string& what) {
  const std::string stored = FromInput(typed, encoding, what);
  if (std::any_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    throw ToolError(what + " holds control characters, which the file is not meant to hold");
  if (stored.size() > limit)
    throw ToolError(what + " is " + std::to_string(stored.size()) + " bytes long in GBK; the file holds at most " +
                    std::to_string(limit) + " (nothing was written)");
  return stored;
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::optional<std::string> BytesFromHex(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

}  // namespace tav::tool
