// Text between the configuration file and the person or script at the other end.
//
// The file holds 8-bit text in the system's code page, GBK (code page 936). A UTF-8 terminal,
// and JSON always, see UTF-8; a GBK terminal sees the bytes as they are. Going in, a value
// that GBK cannot represent is refused; coming out, bytes that are not valid GBK are shown
// as \xNN so that nothing is hidden and the output stays valid UTF-8.
//
// On a Windows whose ANSI code page is another one (1252, say), arguments arrive in that code
// page: each is taken only when that code page holds it exactly, and values are converted
// from it to GBK through UTF-16, refused when GBK has no exact counterpart.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tav::tool {

// An error the tool reports: one line for standard error, naming the file and the problem.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Ansi: the Windows ANSI code page when it is neither 936 nor UTF-8.
enum class Encoding { Utf8, Gbk, Ansi };

// What the terminal (or the locale of a script) expects.
Encoding DetectTerminalEncoding();

// The platform's converters. Utf8ToGbk returns nothing when the text is not valid UTF-8 or
// holds a character that GBK has no code for; GbkToUtf8 when the bytes are not valid GBK.
std::optional<std::string> ConvertUtf8ToGbk(std::string_view utf8);
std::optional<std::string> ConvertGbkToUtf8(std::string_view gbk);

// Stored bytes for display in `encoding`; never fails (see above for invalid bytes).
std::string ToDisplay(std::string_view stored, Encoding encoding);

// A value typed in `encoding`, as the bytes to store; `what` names the value in the message
// of the ToolError thrown when it cannot be represented.
std::string FromInput(std::string_view typed, Encoding encoding, const std::string& what);

// The ANSI code page of the system (Windows), 0 where there is none.
unsigned ActiveCodePage();

// Text converted between two code pages (65001 is UTF-8) character for character; nothing
// when a character has no exact counterpart: no best-fit, no default character.
std::optional<std::string> ConvertBetweenCodePages(unsigned from, unsigned to, std::string_view text);

#ifdef _WIN32
// The program's wide arguments in codePage, each one exactly, or a ToolError naming the
// first that the code page cannot hold (best-fit would make "?" or a lookalike of it).
std::vector<std::string> ArgumentsInCodePage(const std::vector<std::wstring>& wide, unsigned codePage);
#endif

// A value for a field of the file: converted to GBK, no control bytes, at most `limit`
// bytes; `what` names the value (and the file) in the ToolError otherwise.
std::string StorableValue(std::string_view typed, Encoding encoding, std::size_t limit, const std::string& what);

// Bytes as upper-case hex pairs, and back (nothing when the text is not hex pairs).
std::string HexBytes(std::string_view bytes);
std::optional<std::string> BytesFromHex(std::string_view hex);

// True when the bytes are a sequence of whole GBK characters.
bool IsValidGbk(std::string_view bytes);

// The byte-order mark with which editors start a file saved as UTF-8.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// True when the bytes are well-formed UTF-8 and hold at least one character beyond ASCII:
// text saved as UTF-8, which GBK text of any length almost never is by chance.
bool IsUtf8Text(std::string_view bytes);

}  // namespace tav::tool
