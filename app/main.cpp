#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "framework/cwinapp.h"

namespace {
// The exit status of a command line the program does not understand.
constexpr int kExitUsage = 2;
}  // namespace

// The command line is answered before anything else, so that --help and
// --version neither open a window nor touch a workbook.
int main(int argc, char** argv) {
  const std::vector<CommandLineOption>& options = CommandLineOptions();
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
  if (!parsed.error.empty()) {
    std::cerr << "quorvel: " << parsed.error << "\n" << UsageText(options);
    return kExitUsage;
  }
  switch (parsed.invocation.mode) {
    case Invocation::Mode::Help:
      std::cout << HelpText(options);
      return 0;
    case Invocation::Mode::Version:
      std::cout << VersionText();
      return 0;
    case Invocation::Mode::Window:
      break;
  }
  return AfxWinMain(argc, argv);
}
