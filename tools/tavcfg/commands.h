// The tavcfg command line: one function that runs a command to its exit code, so that tests
// run it in-process with streams of their own.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/tavcfg/textCodec.h"

namespace CLI {
class App;
}

namespace tav::tool {

// Exit codes. Scripts test them, so they stay fixed.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFindings = 1;  // `check` found something; `compare` found no match
inline constexpr int kExitError = 2;     // bad usage or a failed command; no file was changed

// A command that lives in a file of its own: the subcommand it added to the command line,
// and what runs it once the command line has chosen it.
struct ToolCommand {
  CLI::App* command;
  std::function<int(std::ostream& out, std::ostream& err, Encoding terminal)> run;
};

// args[0] is the program name. `terminal` is the encoding that "--encoding auto" stands for.
int RunTavcfg(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
              Encoding terminal);

}  // namespace tav::tool
