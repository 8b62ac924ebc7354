// The command line: the options are rows of a table, read by one parser, so
// that a new way of running the program is a new row and a new mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/texture.h"

// What the command line asks the program to do.
struct Invocation {
  enum class Mode { Window, Help, Version, Batch };
  Mode mode = Mode::Window;
  // The batch: its samples, and the options that only a batch takes.
  std::string samples;
  std::string results;  // empty: beside the samples
  std::string reports;  // empty: no reports
  bool force = false;
  // The scale 卡庆斯基制 classes by; none given: the default.
  std::optional<calc::KachinskySoilType> soilType;
  std::optional<std::string> unknownSoilType;  // a name given that names no soil type
  // The Monte Carlo uncertainty of every sample, with M and the seed when
  // given; a text given that is no such number is kept to be named.
  bool uncertainty = false;
  std::optional<std::size_t> trials;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> badTrials;
  std::optional<std::string> badSeed;
  std::string sheet;  // the sheet of a workbook of samples to read; empty: its first
};

struct CommandLineOption {
  std::string_view name;       // "--help"
  std::string_view shortName;  // "-h", or empty
  std::string_view argument;   // the argument's name in the help; empty: takes none
  std::string_view help;       // one line for --help
  void (*apply)(Invocation& invocation, const std::string& argument);
};

// The options of the program, in the order --help lists them.
const std::vector<CommandLineOption>& CommandLineOptions();

struct ParsedCommandLine {
  Invocation invocation;
  std::string error;  // empty when every argument was understood
};

// Reads the arguments after the program name. An option's argument is the
// next word or follows "=" ("--name=value").
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<CommandLineOption>& options);

// The texts the program prints: the short usage line for a command line it
// does not understand, the whole help, and its version.
std::string UsageText(const std::vector<CommandLineOption>& options);
std::string HelpText(const std::vector<CommandLineOption>& options);
std::string VersionText();
