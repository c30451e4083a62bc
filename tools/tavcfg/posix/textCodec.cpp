// Text conversion on POSIX systems, through iconv. "CP936" rather than "GBK": it is the code
// page Windows uses, which has the euro sign at 0x80.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <strings.h>

#include <string>

#include "tools/tavcfg/textCodec.h"

namespace tav::tool {

namespace {

// Owns one conversion descriptor.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Nothing when any byte cannot be converted: no substitution, no partial result.
  std::optional<std::string> Convert(std::string_view text) const {
    if (!valid()) return std::nullopt;
    std::string in(text);
    std::string out(text.size() * 4 + 8, '\0');
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    if (::iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return std::nullopt;
    // Flush any shift state (none for these charsets, but the call is cheap and correct).
    if (::iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::optional<std::string> ConvertUtf8ToGbk(std::string_view utf8) {
  return Converter("CP936", "UTF-8").Convert(utf8);
}

std::optional<std::string> ConvertGbkToUtf8(std::string_view gbk) {
  return Converter("UTF-8", "CP936").Convert(gbk);
}

unsigned ActiveCodePage() { return 0; }

std::optional<std::string> ConvertBetweenCodePages(unsigned from, unsigned to, std::string_view text) {
  auto name = [](unsigned cp) { return cp == 65001 ? std::string("UTF-8") : "CP" + std::to_string(cp); };
  return Converter(name(to).c_str(), name(from).c_str()).Convert(text);
}

Encoding DetectTerminalEncoding() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = ::nl_langinfo(CODESET);
  if (codeset && (::strcasecmp(codeset, "GBK") == 0 || ::strcasecmp(codeset, "CP936") == 0 ||
                  ::strcasecmp(codeset, "GB18030") == 0))
    return Encoding::Gbk;
  // UTF-8 is the default of every current system, and the only other answer we act on.
  return Encoding::Utf8;
}

}  // namespace tav::tool
