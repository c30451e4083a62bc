// Text conversion on Windows, through UTF-16 with the system's own tables.
#include <windows.h>

#include "tools/tavcfg/textCodec.h"

namespace tav::tool {

namespace {

constexpr UINT kGbkCodePage = 936;

std::optional<std::wstring> ToWide(UINT codePage, std::string_view text) {
  if (text.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::optional<std::string> FromWide(UINT codePage, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  // CP_UTF8 takes neither flag nor the default-character test; every UTF-16 text converts.
  const bool utf8 = codePage == CP_UTF8;
  BOOL usedDefault = FALSE;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  const int n = ::WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, usedDefaultOut);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        usedDefaultOut);
  if (usedDefault) return std::nullopt;
  return out;
}

// Best-fit mapping is off, but a round trip is still the one sure test that the bytes mean
// exactly the characters given.
std::optional<std::string> Convert(UINT from, UINT to, std::string_view text) {
  auto wide = ToWide(from, text);
  if (!wide) return std::nullopt;
  auto out = FromWide(to, *wide);
  if (!out) return std::nullopt;
  auto back = ToWide(to, *out);
  if (!back || *back != *wide) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> ConvertUtf8ToGbk(std::string_view utf8) { return Convert(CP_UTF8, kGbkCodePage, utf8); }

std::optional<std::string> ConvertGbkToUtf8(std::string_view gbk) { return Convert(kGbkCodePage, CP_UTF8, gbk); }

unsigned ActiveCodePage() { return ::GetACP(); }

std::optional<std::string> ConvertBetweenCodePages(unsigned from, unsigned to, std::string_view text) {
  return Convert(from, to, text);
}

// Arguments, standard input and output are all taken in the ANSI code page, the one in which
// the system hands the arguments over; a console that shows UTF-8 cannot change that.
Encoding DetectTerminalEncoding() {
  const UINT cp = ::GetACP();
  if (cp == CP_UTF8) return Encoding::Utf8;
  return cp == kGbkCodePage ? Encoding::Gbk : Encoding::Ansi;
}

std::vector<std::string> ArgumentsInCodePage(const std::vector<std::wstring>& wide, unsigned codePage) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    auto narrow = FromWide(codePage, wide[i]);
    if (!narrow)
      throw ToolError("argument " + std::to_string(i) + " holds characters that this system's code page " +
                      std::to_string(codePage) + " cannot hold exactly; nothing was written (on such a system, "
                      "give only text of that code page)");
    args.push_back(*narrow);
  }
  return args;
}

}  // namespace tav::tool
