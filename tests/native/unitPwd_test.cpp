// The password cipher: both scrambled forms, the inner operations, and the boundaries of the
// hex-pair form (14/15/16/17 bytes) and of the byte-wise form (8192 bytes).
#include "cipher/unitPwd.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "TAVKey70.h"
#include "libraryState.h"

namespace tav {
namespace {

std::string Hex(std::uint8_t v) {
  static const char d[] = "0123456789ABCDEF";
  return {d[v >> 4], d[v & 15]};
}
std::string Pair(char plain) { return Hex(static_cast<std::uint8_t>(plain) ^ PwdKey); }
const std::string kMarker = Hex(PwdKey);

// A plain text of n bytes none of which equals PwdKey ('a', 'b', ... skipping the key).
std::string Plain(std::size_t n) {
  std::string s;
  for (char c = 'a'; s.size() < n; c = (c == 'z') ? 'a' : static_cast<char>(c + 1))
    if (static_cast<std::uint8_t>(c) != PwdKey) s.push_back(c);
  return s;
}

// Filler bytes 0x10, 0x11, ... so that the random pairs are known.
std::uint8_t g_next = 0x10;
std::uint8_t CountingSource() { return g_next++; }

class WithCountingFiller : public tavtest::LibraryState {
 protected:
  void SetUp() override {
    LibraryState::SetUp();
    g_next = 0x10;
    SetRandomByteSource(CountingSource);
  }
};

TEST(HexDigits, ValuesOfSingleCharactersAndPairs) {
  const std::vector<std::pair<char, int>> digits = {
      {'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 0}, {'f', 0}, {'G', 0}, {' ', 0}, {'\xFF', 0}};
  for (auto [c, v] : digits) EXPECT_EQ(HexDigitValue(c), v) << "digit " << c;

  const std::vector<std::pair<const char*, int>> pairs = {
      {"a7", 167}, {"A7", 167}, {"G1", 1}, {"zz", 0}, {"FF", 255}, {"0f", 15}, {"00", 0}};
  for (auto [p, v] : pairs) EXPECT_EQ(HexPairValue(p), v) << "pair " << p;
}

TEST(ByteWiseForm, CodeXorsEveryBytePaddingOddLengthsWithFF) {
  const char k = static_cast<char>(PwdKey);
  const char ff = static_cast<char>(0xFF ^ PwdKey);
  struct Case { std::string in, out; };
  const std::vector<Case> cases = {
      {"", ""},
      {"A", {static_cast<char>('A' ^ k), ff}},
      {"AB", {static_cast<char>('A' ^ k), static_cast<char>('B' ^ k)}},
      // A byte equal to the key comes out as zero and ends the text.
      {std::string{'A', k, 'B'}, {static_cast<char>('A' ^ k)}},
      {std::string{k}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CodePwdBytes(c.in), c.out) << "input size " << c.in.size();
}

TEST(ByteWiseForm, DecodeUndoesCodeAndDropsOnePadByte) {
  for (std::size_t n : {0u, 1u, 2u, 7u, 31u, 33u, 100u}) {
    const std::string p = Plain(n);
    EXPECT_EQ(DecodePwdBytes(CodePwdBytes(p)), p) << n;
  }
  // An even-length text ending in 0xFF loses that byte; only one byte is ever removed.
  EXPECT_EQ(DecodePwdBytes(CodePwdBytes("a\xFF")), "a");
  EXPECT_EQ(DecodePwdBytes(CodePwdBytes("ab\xFF")), "ab\xFF");  // odd: the pad byte goes
  EXPECT_EQ(DecodePwdBytes(CodePwdBytes(std::string("a\xFF\xFF\xFF", 4))), "a\xFF\xFF");
}

TEST(ByteWiseForm, TextsAreCutAfter8192Bytes) {
  const std::string big = Plain(9000);
  EXPECT_EQ(CodePwdBytes(big).size(), 8192u);
  EXPECT_EQ(DecodePwdBytes(CodePwdBytes(big)), big.substr(0, 8192));
  EXPECT_EQ(CodePwdBytes(Plain(8191)).size(), 8192u);  // odd: the pad byte fills the buffer
  EXPECT_EQ(DecryptPwdText(CodePwdBytes(Plain(8192))), Plain(8192));
  EXPECT_EQ(DecryptPwdText(CodePwdBytes(Plain(8193))), Plain(8192));
}

TEST(ByteWiseForm, ComparisonIsExactAndCaseSensitive) {
  EXPECT_TRUE(ComparePwdBytes("secret", CodePwdBytes("secret")));
  EXPECT_FALSE(ComparePwdBytes("Secret", CodePwdBytes("secret")));
  EXPECT_FALSE(ComparePwdBytes("secret", CodePwdBytes("secret") + "x"));
  EXPECT_TRUE(ComparePwdBytes("", ""));
}

TEST_F(WithCountingFiller, EncryptLayoutAroundTheSixteenByteLimit) {
  struct Case { std::size_t n; std::size_t dataPairs; bool marker; std::size_t randomPairs; };
  const std::vector<Case> cases = {
      {0, 0, true, 15}, {1, 1, true, 14}, {14, 14, true, 1}, {15, 15, true, 0},
      {16, 16, false, 0}, {17, 16, false, 0}, {20, 16, false, 0}};
  for (const auto& c : cases) {
    g_next = 0x10;
    const std::string p = Plain(c.n);
    std::string expected;
    for (std::size_t i = 0; i < c.dataPairs; ++i) expected += Pair(p[i]);
    if (c.marker) expected += kMarker;
    for (std::size_t i = 0; i < c.randomPairs; ++i) expected += Hex(static_cast<std::uint8_t>(0x10 + i));
    EXPECT_EQ(EncryptPwdText(p), expected) << "plain of " << c.n << " bytes";
    EXPECT_EQ(g_next, 0x10 + c.randomPairs) << "one draw per filler pair, n=" << c.n;
  }
}

TEST(HexPairForm, EncryptIsAlways32UppercaseHexCharacters) {
  for (std::size_t n : {0u, 5u, 15u, 16u, 40u, 9000u}) {
    const std::string e = EncryptPwdText(Plain(n));
    ASSERT_EQ(e.size(), 32u);
    EXPECT_EQ(e.find_first_not_of("0123456789ABCDEF"), std::string::npos) << e;
  }
  // High bytes too: each byte is taken unsigned.
  EXPECT_EQ(EncryptPwdText("\xB0\xA1").substr(0, 4), Hex(0xB0 ^ PwdKey) + Hex(0xA1 ^ PwdKey));
}

TEST(HexPairForm, ShortTextsGetFreshFillerLongOnesAreStable) {
  // 120 random bits: two equal texts would point at a broken random source.
  EXPECT_NE(EncryptPwdText(""), EncryptPwdText(""));
  EXPECT_NE(EncryptPwdText(Plain(14)), EncryptPwdText(Plain(14)));
  EXPECT_EQ(EncryptPwdText(Plain(15)), EncryptPwdText(Plain(15)));
  EXPECT_EQ(EncryptPwdText(Plain(20)), EncryptPwdText(Plain(16)));
}

TEST(HexPairForm, EveryFillerPairIsDrawnUniformlyFromTheSystemSource) {
  // 200 texts of 15 filler pairs each. A uniform byte shows about 139 distinct values in 200
  // draws; fewer than 64 has a chance below C(256,64) * (64/256)^200 < 2^-190 per position.
  constexpr int kTexts = 200;
  std::array<std::set<std::string>, 16> seen;
  for (int t = 0; t < kTexts; ++t) {
    const std::string e = EncryptPwdText("");
    for (std::size_t pair = 1; pair < 16; ++pair) seen[pair].insert(e.substr(2 * pair, 2));
  }
  for (std::size_t pair = 1; pair < 16; ++pair) EXPECT_GE(seen[pair].size(), 64u) << "filler pair " << pair;
}

TEST(HexPairForm, AForkedChildDrawsOtherFillerThanItsParent) {
  EncryptPwdText("");  // the parent has filler in hand when it forks
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string e = EncryptPwdText("");
    ::_exit(::write(fds[1], e.data(), e.size()) == 32 ? 0 : 1);
  }
  ::close(fds[1]);
  char theirs[32] = {};
  ssize_t got = 0;  // a pipe may hand the text over in parts
  while (got < 32) {
    const ssize_t n = ::read(fds[0], theirs + got, sizeof theirs - got);
    if (n <= 0) break;
    got += n;
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(got, 32);
  EXPECT_NE(std::string(theirs, 32), EncryptPwdText("")) << "120 random bits alike in parent and child";
}

TEST(HexPairForm, DecryptRoundTripsUpToSixteenBytes) {
  for (std::size_t n = 0; n <= 17; ++n) {
    const std::string p = Plain(n);
    EXPECT_EQ(DecryptPwdText(EncryptPwdText(p)), p.substr(0, 16)) << n;
  }
  const std::string gbk = "\xD3\xEF\xD1\xD4\xC9\xE8\xD6\xC3";
  EXPECT_EQ(DecryptPwdText(EncryptPwdText(gbk)), gbk);
  // Byte 0x01 gives a pair with the end marker's first digit and another second one; 'a' and
  // 'e' pairs differ in the second digit only.
  for (const std::string p : {"a\x01" "b", "hallo", "hello", "9999"})
    EXPECT_EQ(DecryptPwdText(EncryptPwdText(p)), p);
}

TEST(HexPairForm, PlainByteEqualToTheKeySurvivesTheRoundTrip) {
  // Such a byte is written as the pair 00, which is not the end marker.
  const std::string p = std::string("ab") + static_cast<char>(PwdKey) + "cd";
  const std::string e = EncryptPwdText(p);
  EXPECT_EQ(e.substr(4, 2), "00");
  EXPECT_EQ(DecryptPwdText(e), p);
  EXPECT_TRUE(ComparePwdText(p, e));
  EXPECT_FALSE(ComparePwdText("ab", e));
}

TEST(HexPairForm, DecryptReadsAnyThirtyTwoCharacterText) {
  std::string noMarker;
  const std::string p = Plain(16);
  for (char c : p) noMarker += Pair(c);
  EXPECT_EQ(DecryptPwdText(noMarker), p);

  std::string lower = EncryptPwdText("Admin");
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(DecryptPwdText(lower), "Admin");

  // Characters that are no hex digits count as 0: the pair "G?" is the byte 0x00 ^ key.
  std::string junk = "G?" + kMarker + std::string(28, '0');
  EXPECT_EQ(DecryptPwdText(junk), std::string(1, static_cast<char>(PwdKey)));

  // Not exactly 32 characters: the byte-wise form, even when it looks like hex.
  const std::string thirtyOne = EncryptPwdText("x").substr(0, 31);
  EXPECT_EQ(DecryptPwdText(thirtyOne), DecodePwdBytes(thirtyOne));
  const std::string padded = EncryptPwdText("x") + "00";
  EXPECT_EQ(DecryptPwdText(padded), DecodePwdBytes(padded));
  EXPECT_EQ(DecryptPwdText(""), "");
}

TEST(HexPairForm, AThirtyTwoByteByteWiseTextIsReadAsHexPairs) {
  const std::string byteWise = CodePwdBytes(Plain(32));
  ASSERT_EQ(byteWise.size(), 32u);
  EXPECT_NE(DecryptPwdText(byteWise), Plain(32));
  EXPECT_FALSE(ComparePwdText(Plain(32), byteWise));
}

TEST(Compare, MatchesEitherFormAsTheRulesSay) {
  const std::string p17 = Plain(17);
  struct Case { std::string plain, stored; bool match; const char* why; };
  const std::vector<Case> cases = {
      {"", EncryptPwdText(""), true, "empty against its own form"},
      {"secret", EncryptPwdText("secret"), true, "same text"},
      {"secreT", EncryptPwdText("secret"), false, "plain differs"},
      {"secre", EncryptPwdText("secret"), false, "shorter plain puts its marker early"},
      {"secrets", EncryptPwdText("secret"), false, "longer plain puts a data pair at the marker"},
      {p17, EncryptPwdText(p17.substr(0, 16)), true, "only 16 bytes count"},
      {p17, EncryptPwdText(p17.substr(0, 15)), false, "15-byte form ends with a marker"},
      {"secret", CodePwdBytes("secret"), true, "byte-wise form"},
      {"", "", true, "empty byte-wise text"},
      {"x", "", false, "empty byte-wise text against a plain text"},
      // Pairs that differ only in their second digit: '1'..'9', 'a'/'e' differ in the low nibble.
      {"9999", EncryptPwdText("1234"), false, "pairs differ only in their second digit"},
      {"hallo", EncryptPwdText("hello"), false, "one pair differs only in its second digit"},
      {std::string("a\x01" "b"), EncryptPwdText("a\x01" "c"), false,
       "a pair sharing only the end marker's first digit is no marker"},
      // Any length but 32 is the byte-wise form, longer texts too.
      {"secret", EncryptPwdText("secret") + "00", false, "hex-pair text with padding is byte-wise"},
      {Plain(40), CodePwdBytes(Plain(40)), true, "byte-wise text longer than 32 characters"},
  };
  for (const auto& c : cases) EXPECT_EQ(ComparePwdText(c.plain, c.stored), c.match) << c.why;

  std::string lower = EncryptPwdText("Admin");
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(ComparePwdText("Admin", lower)) << "stored digits in lowercase";
}

TEST(Compare, FillerAfterTheMarkerIsNeverCompared) {
  std::string stored = EncryptPwdText("ab");
  for (std::size_t i = 6; i < 32; ++i) stored[i] = 'Z';
  EXPECT_TRUE(ComparePwdText("ab", stored));
  EXPECT_EQ(DecryptPwdText(stored), "ab");
}

// ---------------------------------------------------------------------------------------
// The exported result buffers

// True when every byte after the text, to the buffer's last, is zero.
bool ZeroAfterText(const char* buffer) {
  const std::size_t n = std::strlen(buffer);
  for (std::size_t i = n; i < kPwdBufferSize; ++i)
    if (buffer[i] != '\0') return false;
  return true;
}

TEST(ResultBuffers, ZeroFromTheEndOfTheTextToTheLastByteAfterEveryCall) {
  const std::string longText = CodePwdBytes(Plain(8000));
  // Long after short, short after long, the empty text, in place of the previous result.
  const std::vector<std::string> decryptInputs = {longText, "ab", CodePwdBytes(Plain(8191)), "",
                                                  EncryptPwdText("x"), longText, CodePwdBytes(Plain(3))};
  for (const std::string& input : decryptInputs) {
    const char* result = DecryptPwd(input.c_str());
    EXPECT_EQ(result, DecryptPwdText(input)) << "input of " << input.size() << " bytes";
    EXPECT_TRUE(ZeroAfterText(result)) << "after an input of " << input.size() << " bytes";
  }
  const char* e = EncryptPwd(Plain(3).c_str());
  EXPECT_TRUE(ZeroAfterText(e));
  EXPECT_TRUE(ZeroAfterText(EncryptPwd("")));
}

TEST(ResultBuffers, APreviousResultMayBeTheNextInput) {
  // Decrypting the byte-wise form twice gives the text back (even length, no key byte).
  const std::string p = Plain(8);
  const char* once = DecryptPwd(p.c_str());
  const std::string onceCopy = once;
  EXPECT_EQ(DecryptPwd(once), DecryptPwdText(onceCopy));
  EXPECT_TRUE(ZeroAfterText(DecryptPwd(DecryptPwd(EncryptPwdText(p).c_str()))));
  // Scrambling a result again scrambles its first 16 characters, filler free.
  const char* e = EncryptPwd(p.c_str());
  const std::string eCopy = e;
  EXPECT_EQ(EncryptPwd(e), EncryptPwdText(eCopy));
}

}  // namespace
}  // namespace tav
