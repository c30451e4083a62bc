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

Encoding DetectTerminalEncoding() {
  // A console says what it shows; output to a pipe or file is taken in the ANSI code page,
  // as every other program of the system writes it.
  UINT cp = ::GetConsoleOutputCP();
  if (cp == 0) cp = ::GetACP();
  return cp == CP_UTF8 ? Encoding::Utf8 : Encoding::Gbk;
}

}  // namespace tav::tool
