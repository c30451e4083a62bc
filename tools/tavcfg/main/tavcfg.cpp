// tavcfg: the command-line tool for installers and deployment scripts.
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include "tools/tavcfg/commands.h"

namespace {

#ifdef _WIN32
// The arguments as typed: the runtime's narrow ones have already replaced what the code page
// lacks with "?" or a lookalike, which must be refused, not stored.
std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::wstring> args(wide, wide + (wide ? count : 0));
  ::LocalFree(wide);
  return tav::tool::ArgumentsInCodePage(args, ::GetACP());
}
#else
std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  try {
    args = ProgramArguments(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tavcfg: " << e.what() << "\n";
    return tav::tool::kExitError;
  }
  return tav::tool::RunTavcfg(args, std::cin, std::cout, std::cerr, tav::tool::DetectTerminalEncoding());
}
