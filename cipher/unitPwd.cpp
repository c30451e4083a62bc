// The password cipher's inner operations and its value-returning forms. The exported entry
// points (unitPwdExports.cpp) copy these results into per-thread buffers.
#include "cipher/unitPwd.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/random.h"

namespace tav {
namespace {

constexpr std::size_t kByteWiseLimit = kPwdBufferSize - 1;  // 8192 bytes of text
constexpr std::size_t kPairCount = 16;
constexpr char kHexDigits[] = "0123456789ABCDEF";

RandomByteSource g_randomSource = nullptr;  // null: the operating system's source

// Texts are C strings at the export boundary: anything after an embedded NUL is not part of
// the text.
std::string_view UpToNul(std::string_view s) {
  const auto nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

void AppendHexPair(std::string& out, std::uint8_t value) {
  out.push_back(kHexDigits[value >> 4]);
  out.push_back(kHexDigits[value & 0x0F]);
}

void AppendRandomPairs(std::string& out, std::size_t count) {
  std::array<std::uint8_t, kPairCount> filler{};
  if (g_randomSource) {
    for (std::size_t i = 0; i < count; ++i) filler[i] = g_randomSource();
  } else {
    OsRandomBytes(filler.data(), count);
  }
  for (std::size_t i = 0; i < count; ++i) AppendHexPair(out, filler[i]);
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool PairEqualsIgnoringCase(const char* a, const char* b) {
  return AsciiUpper(a[0]) == AsciiUpper(b[0]) && AsciiUpper(a[1]) == AsciiUpper(b[1]);
}

std::string EndMarker() {
  std::string marker;
  AppendHexPair(marker, PwdKey);  // a zero byte XOR PwdKey
  return marker;
}

}  // namespace

RandomByteSource SetRandomByteSource(RandomByteSource source) {
  return std::exchange(g_randomSource, source);
}

std::string CodePwdBytes(std::string_view text) {
  text = UpToNul(text);
  std::string work(text.substr(0, kByteWiseLimit));
  if (work.size() % 2 == 1) work.push_back('\xFF');
  for (char& c : work) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ PwdKey);
  // The result is read as a C string: it ends before the first byte that came out as zero.
  return work.substr(0, work.find('\0'));
}

std::string DecodePwdBytes(std::string_view text) {
  std::string plain = CodePwdBytes(text);
  if (!plain.empty() && plain.back() == '\xFF') plain.pop_back();
  return plain;
}

bool ComparePwdBytes(std::string_view plain, std::string_view stored) {
  return CodePwdBytes(plain) == UpToNul(stored);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

int HexPairValue(const char* pair) {
  return 16 * HexDigitValue(AsciiUpper(pair[0])) + HexDigitValue(AsciiUpper(pair[1]));
}

std::string EncryptPwdText(std::string_view plain) {
  plain = UpToNul(plain);
  const std::size_t n = plain.size();
  std::string out;
  out.reserve(kHexPairTextLength);
  for (std::size_t i = 0; i < std::min(n, kPairCount); ++i)
    AppendHexPair(out, static_cast<std::uint8_t>(plain[i]) ^ PwdKey);
  if (n < kPairCount) AppendHexPair(out, PwdKey);
  if (n < kPairCount - 1) AppendRandomPairs(out, kPairCount - 1 - n);
  return out;
}

std::string DecryptPwdText(std::string_view text) {
  text = UpToNul(text);
  if (text.size() != kHexPairTextLength) return DecodePwdBytes(text);
  const std::string marker = EndMarker();
  std::size_t last = kPairCount - 1;
  for (std::size_t i = 0; i < kPairCount; ++i) {
    if (PairEqualsIgnoringCase(text.data() + 2 * i, marker.data())) {
      last = i;
      break;
    }
  }
  std::string plain;
  for (std::size_t j = 0; j <= last; ++j) {
    const auto byte = static_cast<char>(HexPairValue(text.data() + 2 * j) ^ PwdKey);
    if (byte == '\0') break;  // a zero byte ends the text, as it would in the C string
    plain.push_back(byte);
  }
  return plain;
}

bool ComparePwdText(std::string_view plain, std::string_view stored) {
  stored = UpToNul(stored);
  if (stored.size() != kHexPairTextLength) return ComparePwdBytes(plain, stored);
  const std::string mine = EncryptPwdText(plain);
  const std::string marker = EndMarker();
  for (std::size_t i = 0; i < kPairCount; ++i) {
    const char* pair = mine.data() + 2 * i;
    if (!PairEqualsIgnoringCase(pair, stored.data() + 2 * i)) return false;
    if (pair[0] == marker[0] && pair[1] == marker[1]) return true;
  }
  return true;
}

}  // namespace tav
