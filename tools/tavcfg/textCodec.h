// Text between the configuration file and the person or script at the other end.
//
// The file holds 8-bit text in the system's code page, GBK (code page 936). A UTF-8 terminal,
// and JSON always, see UTF-8; a GBK terminal sees the bytes as they are. Going in, a value
// that GBK cannot represent is refused; coming out, bytes that are not valid GBK are shown
// as \xNN so that nothing is hidden and the output stays valid UTF-8.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tav::tool {

// An error the tool reports: one line for standard error, naming the file and the problem.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Encoding { Utf8, Gbk };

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

// True when the bytes are a sequence of whole GBK characters.
bool IsValidGbk(std::string_view bytes);

}  // namespace tav::tool
