// Any bytes through the cipher's exports. The input is split at its first NUL byte into the
// plain text and the scrambled text (both are NUL-terminated at the boundary, so a NUL can
// never reach the cipher from a host). Besides memory errors it checks the promises a host
// relies on: the result lengths, and that a text scrambled by EncryptPwd decrypts and
// compares back to its first 16 bytes, in either digit case.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TAVKey70.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string plain = input.substr(0, cut);
  std::string stored = cut == std::string::npos ? plain : input.substr(cut + 1);
  stored = stored.substr(0, stored.find('\0'));

  // Decrypting any text: a 32-character text carries at most 16 bytes, any other one at most
  // one byte more than it has, and never more than the 8192 the result buffer holds.
  const char* decrypted = DecryptPwd(stored.c_str());
  const std::size_t decryptedLength = std::strlen(decrypted);
  if (stored.size() == 32)
    Require(decryptedLength <= 16);
  else
    Require(decryptedLength <= std::min<std::size_t>(stored.size() + 1, 8192));

  const int compared = ComparePwd(plain.c_str(), stored.c_str());
  Require(compared == TAVKEY70_TRUE || compared == TAVKEY70_FALSE);

  // A round trip through the hex-pair form.
  const std::string scrambled = EncryptPwd(plain.c_str());
  Require(scrambled.size() == 32);
  for (char c : scrambled) Require(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(c));
  const std::string head = plain.substr(0, 16);
  Require(DecryptPwd(scrambled.c_str()) == head);
  Require(DecryptPwd(Lowercase(scrambled).c_str()) == head);
  Require(ComparePwd(plain.c_str(), scrambled.c_str()) == TAVKEY70_TRUE);
  Require(ComparePwd(head.c_str(), Lowercase(scrambled).c_str()) == TAVKEY70_TRUE);
  return 0;
}
