// tavcfg: the command-line tool for installers and deployment scripts.
#include <iostream>
#include <string>
#include <vector>

#include "tools/tavcfg/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return tav::tool::RunTavcfg(args, std::cin, std::cout, std::cerr, tav::tool::DetectTerminalEncoding());
}
