// The password cipher: a reversible one-byte scrambler in two forms.
//  - hex-pair form: exactly 32 characters, 16 pairs of uppercase hex digits; what
//    EncryptPwd produces. Carries at most 16 bytes; a shorter text is followed by the end
//    marker (the hex of PwdKey) and, below 15 bytes, by random filler pairs.
//  - byte-wise form: any other length; the bytes (plus 0xFF when the count is odd) XOR PwdKey.
// The length alone tells the forms apart. Texts are taken up to their first NUL byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tav_config.h"

namespace tav {

struct CipherThreadState;

inline constexpr std::uint8_t PwdKey = kPwdKeySetting;
inline constexpr std::size_t kPwdBufferSize = 8193;  // 8192 bytes of text and the NUL
inline constexpr std::size_t kHexPairTextLength = 32;

// Inner operations.
std::string CodePwdBytes(std::string_view text);
std::string DecodePwdBytes(std::string_view text);
bool ComparePwdBytes(std::string_view plain, std::string_view stored);
constexpr int HexDigitValue(char c) {  // uppercase digits only; anything else is 0
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}
int HexPairValue(const char* pair);  // reads pair[0] and pair[1]

// EncryptPwd / DecryptPwd / ComparePwd as values owned by the caller; the store uses these,
// so its work never disturbs the exported per-thread result buffers.
std::string EncryptPwdText(std::string_view plain);
std::string DecryptPwdText(std::string_view text);
bool ComparePwdText(std::string_view plain, std::string_view stored);

// The same three into buffers of the caller's, without touching the heap, for texts already
// cut at their first NUL byte (a C string measured once, a field read up to its terminator),
// so that no call scans a text twice. Each writes its text and a NUL and returns the text's
// length.
// EncryptNulFreeInto: out holds kHexPairTextLength + 1 bytes. state is the calling thread's
// cipher state when the caller has it at hand; null: it is looked up if filler is needed.
std::size_t EncryptNulFreeInto(std::string_view plain, char* out, CipherThreadState* state);
// DecryptNulFreeInto: out holds `size` bytes (odd, at least 17). The byte-wise form is cut to
// the buffer as it is to the 8192 bytes of the result buffer, so with size kPwdBufferSize this
// is DecryptPwdText exactly; a scrambled text of at most 32 bytes needs no more than 33.
// Decoding in place (text at or after the start of out) is sound: no byte is written before
// the input bytes at and after its position have been read.
std::size_t DecryptNulFreeInto(std::string_view text, char* out, std::size_t size);
bool CompareNulFree(std::string_view plain, std::string_view stored);

// Source of the filler bytes: uniform over 0..255 and never seeded by the library. The
// default is the operating system's random source; tests may install their own.
using RandomByteSource = std::uint8_t (*)();
RandomByteSource SetRandomByteSource(RandomByteSource source);  // returns the previous one

}  // namespace tav
