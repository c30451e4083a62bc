// The password cipher's inner operations and its value-returning forms. The exported entry
// points (unitPwdExports.cpp) put the same texts into per-thread buffers. Every operation
// works in fixed buffers; only the std::string forms allocate, for their result.
#include "cipher/unitPwd.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "cipher/resultBuffers.h"
#include "platform/system.h"

namespace tav {
namespace {

constexpr std::size_t kByteWiseLimit = kPwdBufferSize - 1;  // 8192 bytes of text
constexpr std::size_t kPairCount = 16;
constexpr std::size_t kHexPairPlainLimit = kPairCount + 1;  // 16 bytes and the NUL
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kEndMarker[] = {kHexDigits[PwdKey >> 4], kHexDigits[PwdKey & 0x0F]};  // a zero byte XOR PwdKey
constexpr char kPadByte = static_cast<char>(0xFF);

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Each character's value as a digit of a stored pair, HexDigitValue after the upper-casing
// (digits of either case, 0 for anything else), looked up in one step per digit.
constexpr std::array<std::uint8_t, 256> kPairDigitValue = [] {
  std::array<std::uint8_t, 256> value{};
  for (int c = 0; c < 256; ++c)
    value[c] = static_cast<std::uint8_t>(HexDigitValue(AsciiUpper(static_cast<char>(c))));
  return value;
}();

std::uint8_t PairValue(const char* pair) {
  return static_cast<std::uint8_t>(16 * kPairDigitValue[static_cast<std::uint8_t>(pair[0])] +
                                   kPairDigitValue[static_cast<std::uint8_t>(pair[1])]);
}

RandomByteSource g_randomSource = nullptr;  // null: the operating system's source

// Texts are C strings at the export boundary: anything after an embedded NUL is not part of
// the text.
std::string_view UpToNul(std::string_view s) {
  const auto nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

char* PutHexPair(char* out, std::uint8_t value) {
  out[0] = kHexDigits[value >> 4];
  out[1] = kHexDigits[value & 0x0F];
  return out + 2;
}

void DrawFiller(std::uint8_t* filler, std::size_t count, CipherThreadState* state) {
  if (g_randomSource) {
    for (std::size_t i = 0; i < count; ++i) filler[i] = g_randomSource();
  } else if (state || (state = ThisThreadCipherState())) {
    DrawFillerBytes(*state, filler, count);
  } else {
    OsRandomBytes(filler, count);
  }
}

bool PairEqualsIgnoringCase(const char* a, const char* b) {
  return AsciiUpper(a[0]) == AsciiUpper(b[0]) && AsciiUpper(a[1]) == AsciiUpper(b[1]);
}

// The byte-wise transform of text, handed to put one byte at a time: the bytes of text (at
// most limit of them, limit even) and 0xFF after an odd count, each XOR PwdKey, up to the
// first that comes out as zero. put returns false to stop early; the result is the number of
// bytes put.
template <class Put>
std::size_t ForEachCodedByte(std::string_view text, std::size_t limit, Put put) {
  text = UpToNul(text).substr(0, limit);
  std::size_t n = 0;
  for (; n < text.size(); ++n) {
    const char coded = static_cast<char>(static_cast<std::uint8_t>(text[n]) ^ PwdKey);
    if (coded == '\0' || !put(n, coded)) return n;
  }
  if (n % 2 == 1) {
    const char coded = static_cast<char>(static_cast<std::uint8_t>(kPadByte) ^ PwdKey);
    if (coded != '\0' && put(n, coded)) ++n;
  }
  return n;
}

// The byte-wise transform into out (size bytes, odd): the text is cut to the buffer.
std::size_t CodePwdBytesInto(std::string_view text, char* out, std::size_t size) {
  const std::size_t n = ForEachCodedByte(text, (size - 1) & ~std::size_t{1}, [out](std::size_t i, char c) {
    out[i] = c;
    return true;
  });
  out[n] = '\0';
  return n;
}

std::size_t DecodePwdBytesInto(std::string_view text, char* out, std::size_t size) {
  std::size_t n = CodePwdBytesInto(text, out, size);
  if (n > 0 && out[n - 1] == kPadByte) out[--n] = '\0';
  return n;
}

// A buffer that holds the whole byte-wise transform of a text of n bytes.
std::size_t ByteWiseBufferSize(std::size_t n) {
  n = std::min(n, kByteWiseLimit);
  return n + n % 2 + 1;
}

// One pass over the pairs: the end marker decodes to a zero byte like any other pair of that
// value (a non-digit counts as 0), and a zero byte ends the text, as it would in the C string.
std::size_t DecryptHexPairsInto(const char* text, char* out) {
  std::size_t n = 0;
  for (; n < kPairCount; ++n) {
    const auto byte = static_cast<char>(PairValue(text + 2 * n) ^ PwdKey);
    if (byte == '\0') break;
    out[n] = byte;
  }
  out[n] = '\0';
  return n;
}

}  // namespace

RandomByteSource SetRandomByteSource(RandomByteSource source) {
  return std::exchange(g_randomSource, source);
}

std::string CodePwdBytes(std::string_view text) {
  std::string out(ByteWiseBufferSize(UpToNul(text).size()), '\0');
  out.resize(CodePwdBytesInto(text, out.data(), out.size()));
  return out;
}

std::string DecodePwdBytes(std::string_view text) {
  std::string out(ByteWiseBufferSize(UpToNul(text).size()), '\0');
  out.resize(DecodePwdBytesInto(text, out.data(), out.size()));
  return out;
}

bool ComparePwdBytes(std::string_view plain, std::string_view stored) {
  stored = UpToNul(stored);
  bool matched = true;
  const std::size_t n = ForEachCodedByte(plain, kByteWiseLimit, [&](std::size_t i, char c) {
    matched = i < stored.size() && stored[i] == c;
    return matched;
  });
  return matched && n == stored.size();
}

int HexPairValue(const char* pair) { return PairValue(pair); }

std::size_t EncryptNulFreeInto(std::string_view plain, char* out, CipherThreadState* state) {
  const std::size_t n = std::min(plain.size(), kPairCount);
  char* p = out;
  for (std::size_t i = 0; i < n; ++i) p = PutHexPair(p, static_cast<std::uint8_t>(plain[i]) ^ PwdKey);
  if (n < kPairCount) p = PutHexPair(p, PwdKey);
  if (n < kPairCount - 1) {
    std::uint8_t filler[kPairCount];
    const std::size_t count = kPairCount - 1 - n;
    DrawFiller(filler, count, state);
    for (std::size_t i = 0; i < count; ++i) p = PutHexPair(p, filler[i]);
  }
  *p = '\0';
  return kHexPairTextLength;
}

std::size_t DecryptNulFreeInto(std::string_view text, char* out, std::size_t size) {
  if (text.size() == kHexPairTextLength) return DecryptHexPairsInto(text.data(), out);
  return DecodePwdBytesInto(text, out, size);
}

std::string EncryptPwdText(std::string_view plain) {
  char out[kHexPairTextLength + 1];
  return std::string(out, EncryptNulFreeInto(UpToNul(plain), out, nullptr));
}

std::string DecryptPwdText(std::string_view text) {
  text = UpToNul(text);
  std::string out(std::max(kHexPairPlainLimit, ByteWiseBufferSize(text.size())), '\0');
  out.resize(DecryptNulFreeInto(text, out.data(), out.size()));
  return out;
}

bool ComparePwdText(std::string_view plain, std::string_view stored) {
  return CompareNulFree(UpToNul(plain), UpToNul(stored));
}

// The text is scrambled pair by pair as EncryptPwd would and each pair compared with the
// stored one; the comparison ends at the end marker, so the filler that would follow it is
// never drawn.
bool CompareNulFree(std::string_view plain, std::string_view stored) {
  if (stored.size() != kHexPairTextLength) return ComparePwdBytes(plain, stored);
  const std::size_t n = std::min(plain.size(), kPairCount);
  for (std::size_t i = 0; i < n; ++i) {
    char mine[2];
    PutHexPair(mine, static_cast<std::uint8_t>(plain[i]) ^ PwdKey);
    if (!PairEqualsIgnoringCase(mine, stored.data() + 2 * i)) return false;
  }
  return n == kPairCount || PairEqualsIgnoringCase(kEndMarker, stored.data() + 2 * n);
}

}  // namespace tav
