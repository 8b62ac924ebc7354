/*
 * Feeds lists of argument words to ParseCommandLine together with a table of options, and checks
 * the Invocation or the error text that comes back. The table is either the program's own from
 * CommandLineOptions() or the two-row kWithArgument, whose action leaves its argument in g_value.
 * Each loop over rows compares the error first and looks at the parsed values only when it is
 * empty, so a refused row says nothing about them. Errors are compared whole, so a change of
 * wording in the parser must be made here too. The last test reads the help and usage texts made
 * from the same tables.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Mode = Invocation::Mode;

// In a row with an error the mode is only a filler: "an error after help still counts" names
// Mode::Help, but it is not compared.
struct ParseCase {
  const char* name;
  std::vector<std::string> arguments;
  Mode mode;
  const char* error;  // empty: understood
};

// A later mode option replaces an earlier one, while one bad word refuses the whole line even
// after a valid --help. A word such as -platform is reported whole, not taken apart into single
// letters.
TEST(CommandLine, ParsesTheProgramsOptions) {
  const ParseCase cases[] = {
      {"nothing opens the window", {}, Mode::Window, ""},
      {"long help", {"--help"}, Mode::Help, ""},
      {"short help", {"-h"}, Mode::Help, ""},
      {"long version", {"--version"}, Mode::Version, ""},
      {"short version", {"-V"}, Mode::Version, ""},
      {"the last mode wins", {"--version", "--help"}, Mode::Help, ""},
      {"unknown long option", {"--bogus"}, Mode::Window, "unknown option '--bogus'"},
      {"unknown short option", {"-x"}, Mode::Window, "unknown option '-x'"},
      {"a value for a flag", {"--help=yes"}, Mode::Window, "option '--help' takes no argument"},
      {"a stray word", {"samples.csv"}, Mode::Window, "unexpected argument 'samples.csv'"},
      {"an error after help still counts", {"--help", "--bogus"}, Mode::Help,
       "unknown option '--bogus'"},
      {"Qt's own options are not ours", {"-platform", "offscreen"}, Mode::Window,
       "unknown option '-platform'"},
  };
  for (const ParseCase& c : cases) {
    // Names the row in a failure message; the EXPECT checks let the remaining rows run after one
    // fails.
    SCOPED_TRACE(c.name);
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments, CommandLineOptions());
    EXPECT_EQ(parsed.error, c.error);
    if (parsed.error.empty()) {
      EXPECT_EQ(parsed.invocation.mode, c.mode);
    }
  }
}

// Options may stand before or after --batch: --force alone is refused, yet --force followed later
// by --batch is accepted. Whether an option has its batch can therefore be settled only after the
// last word is read.
TEST(CommandLine, ReadsABatchAndTheOptionsThatGoWithIt) {
  struct BatchCase {
    const char* name;
    std::vector<std::string> arguments;
    // Left as {} in rows that expect an error, where it is not compared.
    Invocation expected;
    const char* error;
  };
  using calc::KachinskySoilType;
  // Sets the fields most rows vary and leaves the others, such as sheet, at the defaults of
  // Invocation. An accepted row thus also checks that options it does not give stay unset.
  const auto batch = [](const char* samples, const char* results, const char* reports, bool force,
                        std::optional<KachinskySoilType> soilType = std::nullopt) {
    Invocation invocation;
    invocation.mode = Mode::Batch;
    invocation.samples = samples;
    invocation.results = results;
    invocation.reports = reports;
    invocation.force = force;
    invocation.soilType = soilType;
    return invocation;
  };
  // One text serves all five options: whichever of them lacks its batch, the message names the
  // whole group.
  const char* const notWithoutBatch = "options '-o', '--reports', '--force', '--soil-type' and '--sheet' go with '--batch'";
  // The refused name is part of the text, so this constant fits only the loess row; the rows for
  // 'Steppe' and the empty name spell out their own.
  const char* const unknownSoilType =
      "unknown soil type 'loess': NAME is podzolic (灰化土类), steppe (草原土及红黄壤类) or "
      "solonetzic (碱化及强碱化土类), by key or by Chinese name";
  // A repeated option keeps its last value, and only that value is judged: loess followed by
  // 碱化及强碱化土类 gives Solonetzic with no error. Keys match by exact case, and an empty name after =
  // counts as given but unknown, unlike a missing one.
  const BatchCase cases[] = {
      {"samples alone", {"--batch", "lab.csv"}, batch("lab.csv", "", "", false), ""},
      {"every option", {"--batch=lab.xls", "-o", "out.csv", "--reports", "pdf", "--force"},
       batch("lab.xls", "out.csv", "pdf", true), ""},
      {"options before the batch", {"--force", "--output=r.xls", "--batch", "s.csv"},
       batch("s.csv", "r.xls", "", true), ""},
      {"no samples", {"--batch"}, {}, "option '--batch' needs an argument SAMPLES"},
      {"-o without a batch", {"-o", "out.xls"}, {}, notWithoutBatch},
      {"--force without a batch", {"--force"}, {}, notWithoutBatch},
      {"soil type by key", {"--batch", "s.csv", "--soil-type", "podzolic"},
       batch("s.csv", "", "", false, KachinskySoilType::Podzolic), ""},
      {"soil type by key after =", {"--batch", "s.csv", "--soil-type=solonetzic"},
       batch("s.csv", "", "", false, KachinskySoilType::Solonetzic), ""},
      {"soil type by Chinese name", {"--soil-type", "草原土及红黄壤类", "--batch", "s.csv"},
       batch("s.csv", "", "", false, KachinskySoilType::SteppeAndRedYellow), ""},
      {"the last soil type wins", {"--batch", "s.csv", "--soil-type", "loess", "--soil-type", "碱化及强碱化土类"},
       batch("s.csv", "", "", false, KachinskySoilType::Solonetzic), ""},
      {"unknown soil type", {"--batch", "s.csv", "--soil-type", "loess"}, {}, unknownSoilType},
      {"a key in capitals is no key", {"--batch", "s.csv", "--soil-type", "Steppe"}, {},
       "unknown soil type 'Steppe': NAME is podzolic (灰化土类), steppe (草原土及红黄壤类) or "
       "solonetzic (碱化及强碱化土类), by key or by Chinese name"},
      {"empty soil type", {"--batch", "s.csv", "--soil-type="}, {},
       "unknown soil type '': NAME is podzolic (灰化土类), steppe (草原土及红黄壤类) or "
       "solonetzic (碱化及强碱化土类), by key or by Chinese name"},
      {"no soil type name", {"--batch", "s.csv", "--soil-type"}, {}, "option '--soil-type' needs an argument NAME"},
      {"--soil-type without a batch", {"--soil-type", "steppe"}, {}, notWithoutBatch},
      {"a sheet by name", {"--batch", "lab.xlsx", "--sheet", "二号 样品"},
       [&] {
         // batch() has no parameter for the sheet, so this lambda, called on the spot, sets it on
         // the finished value. The blank inside the name stays, since the words arrive already
         // split.
         Invocation named = batch("lab.xlsx", "", "", false);
         named.sheet = "二号 样品";
         return named;
       }(),
       ""},
      {"no sheet name", {"--batch", "lab.xlsx", "--sheet"}, {}, "option '--sheet' needs an argument NAME"},
      {"--sheet without a batch", {"--sheet", "样品"}, {}, notWithoutBatch},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments, CommandLineOptions());
    EXPECT_EQ(parsed.error, c.error);
    if (parsed.error.empty()) {
      // The fields are compared one by one, so a new field of Invocation needs a line of its own
      // here. The uncertainty, its trials and its seed are compared in the next test.
      EXPECT_EQ(parsed.invocation.mode, c.expected.mode);
      EXPECT_EQ(parsed.invocation.samples, c.expected.samples);
      EXPECT_EQ(parsed.invocation.results, c.expected.results);
      EXPECT_EQ(parsed.invocation.reports, c.expected.reports);
      EXPECT_EQ(parsed.invocation.force, c.expected.force);
      EXPECT_EQ(parsed.invocation.soilType, c.expected.soilType);
      EXPECT_EQ(parsed.invocation.sheet, c.expected.sheet);
    }
  }
}

// --uncertainty with its M and seed: whole numbers of digits alone, M from
// 2 to calc::kMostTrials, the seed within 64 bits; neither without --uncertainty.
TEST(CommandLine, ReadsTheUncertaintyWithItsTrialsAndSeed) {
  struct UncertaintyCase {
    const char* name;
    std::vector<std::string> arguments;
    // Optional, so that an option not given differs from any number given: --seed=0 must yield 0,
    // while the defaults row must yield no value at all.
    std::optional<std::size_t> trials;
    std::optional<std::uint64_t> seed;
    const char* error;
  };
  // The limit is written out as digits, so a change of the largest count must be made here and in
  // the rows at the limit.
  const char* const badTrials = ": N is a whole number from 2 to 1000000";
  const char* const badSeed = ": S is a whole number from 0 to 18446744073709551615";
  // Builds the expected message: "trials", "1" and badTrials give "trials '1': N is a whole number
  // from 2 to 1000000".
  const auto refusal = [](const char* what, const char* text, const char* why) {
    return std::string(what) + " '" + text + "'" + why;
  };
  // UncertaintyCase holds its error as a plain pointer, so the strings must live in an array that
  // outlasts the rows; c_str() of a temporary would dangle. Rows pick them by index, so a new
  // refusal belongs at the end: index 5, for example, is "100,000".
  const std::string trialRefusals[] = {
      refusal("trials", "1", badTrials),      refusal("trials", "1000001", badTrials),
      refusal("trials", "+5", badTrials),     refusal("trials", "-5", badTrials),
      refusal("trials", "1e5", badTrials),    refusal("trials", "100,000", badTrials),
      refusal("trials", " 100", badTrials),   refusal("trials", "", badTrials),
      refusal("trials", "99999999999999999999999", badTrials)};
  // The first is 2^64, one more than the largest seed 64 bits can hold.
  const std::string seedRefusals[] = {refusal("seed", "18446744073709551616", badSeed),
                                      refusal("seed", "-1", badSeed), refusal("seed", "0x10", badSeed)};
  const std::vector<std::string> batch = {"--batch", "s.csv", "--uncertainty"};
  // Appends to a copy, so batch stays as it is for the next row: --seed 1 becomes --batch s.csv
  // --uncertainty --seed 1.
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> arguments = batch;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  };
  // As with the soil type, only the last count is judged, so x followed by 300 passes. Leading
  // zeros do not matter: 007 is 7.
  const UncertaintyCase cases[] = {
      {"the defaults", batch, std::nullopt, std::nullopt, ""},
      {"trials and seed", with({"--trials", "20000", "--seed", "42"}), 20000, 42, ""},
      {"both after =", with({"--trials=500", "--seed=0"}), 500, 0, ""},
      {"the fewest trials", with({"--trials", "2"}), 2, std::nullopt, ""},
      {"the most trials", with({"--trials", "1000000"}), 1000000, std::nullopt, ""},
      {"the largest seed", with({"--seed", "18446744073709551615"}), std::nullopt, 18446744073709551615u, ""},
      {"leading zeros", with({"--trials", "007"}), 7, std::nullopt, ""},
      {"the last trials win", with({"--trials", "x", "--trials", "300"}), 300, std::nullopt, ""},
      {"one trial is too few", with({"--trials", "1"}), {}, {}, trialRefusals[0].c_str()},
      {"more than the most", with({"--trials", "1000001"}), {}, {}, trialRefusals[1].c_str()},
      {"a plus sign", with({"--trials", "+5"}), {}, {}, trialRefusals[2].c_str()},
      {"a minus sign", with({"--trials=-5"}), {}, {}, trialRefusals[3].c_str()},
      {"an exponent", with({"--trials", "1e5"}), {}, {}, trialRefusals[4].c_str()},
      {"grouped digits", with({"--trials", "100,000"}), {}, {}, trialRefusals[5].c_str()},
      {"a leading blank", with({"--trials", " 100"}), {}, {}, trialRefusals[6].c_str()},
      {"empty", with({"--trials="}), {}, {}, trialRefusals[7].c_str()},
      {"beyond any count", with({"--trials", "99999999999999999999999"}), {}, {}, trialRefusals[8].c_str()},
      {"a seed beyond 64 bits", with({"--seed", "18446744073709551616"}), {}, {}, seedRefusals[0].c_str()},
      {"a negative seed", with({"--seed", "-1"}), {}, {}, seedRefusals[1].c_str()},
      {"a seed in hexadecimal", with({"--seed", "0x10"}), {}, {}, seedRefusals[2].c_str()},
      {"no trials given", with({"--trials"}), {}, {}, "option '--trials' needs an argument N"},
      {"trials without the uncertainty", {"--batch", "s.csv", "--trials", "500"}, {}, {},
       "options '--trials' and '--seed' go with '--uncertainty'"},
      {"a seed without the uncertainty", {"--batch", "s.csv", "--seed", "1"}, {}, {},
       "options '--trials' and '--seed' go with '--uncertainty'"},
      {"the uncertainty without a batch", {"--uncertainty"}, {}, {}, "option '--uncertainty' goes with '--batch'"},
  };
  for (const UncertaintyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments, CommandLineOptions());
    EXPECT_EQ(parsed.error, c.error);
    if (parsed.error.empty()) {
      // Holds for every accepted row because each of them starts from batch, which contains
      // --uncertainty.
      EXPECT_TRUE(parsed.invocation.uncertainty);
      EXPECT_EQ(parsed.invocation.trials, c.trials);
      EXPECT_EQ(parsed.invocation.seed, c.seed);
    }
  }
  // A batch without it has none.
  EXPECT_FALSE(ParseCommandLine({"--batch", "s.csv"}, CommandLineOptions()).invocation.uncertainty);
}

// A table with an option that takes an argument, as a new mode would add.
std::string g_value;
// A row gives the long name, the short name, the name of the argument, the help text and the
// action. An empty short name or argument name means there is none. The action of --reports leaves
// the mode alone, so a test can tell it from --help.
const std::vector<CommandLineOption> kWithArgument = {
    {"--help", "-h", "", "print this help and exit",
     [](Invocation& invocation, const std::string&) { invocation.mode = Mode::Help; }},
    {"--reports", "", "DIR", "write the reports into DIR",
     [](Invocation&, const std::string& argument) { g_value = argument; }},
};

struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* value;
  const char* error;
};

// Only the first = separates name and value, so --reports=a=b gives a=b. The next word is taken
// whatever it looks like, and --reports= passes an empty argument where a bare --reports at the
// end is an error.
TEST(CommandLine, TakesAnOptionsArgumentInEitherForm) {
  const ArgumentCase cases[] = {
      {"next word", {"--reports", "out"}, "out", ""},
      {"after =", {"--reports=out"}, "out", ""},
      {"= keeps later = signs", {"--reports=a=b"}, "a=b", ""},
      {"empty after =", {"--reports="}, "", ""},
      {"next word may look like an option", {"--reports", "--help"}, "--help", ""},
      {"missing", {"--reports"}, "", "option '--reports' needs an argument DIR"},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset a value left by the row before could hide an action that never ran: the
    // first two rows both expect "out".
    g_value = "untouched";
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments, kWithArgument);
    EXPECT_EQ(parsed.error, c.error);
    if (parsed.error.empty()) {
      EXPECT_EQ(g_value, c.value);
      // In the row where --help is the argument, this shows that the word was used up as a value
      // and did not also act as an option.
      EXPECT_EQ(parsed.invocation.mode, Mode::Window);
    }
  }
}

// The help texts must start in one column: --help is padded by nine blanks and --reports DIR,
// seven characters longer, by two. A row without a short name is indented by the width of "-h, ".
// The usage line gives long names only.
TEST(CommandLine, HelpAndUsageListEveryRow) {
  const std::string help = HelpText(kWithArgument);
  EXPECT_NE(help.find("  -h, --help         print this help and exit\n"), std::string::npos) << help;
  EXPECT_NE(help.find("      --reports DIR  write the reports into DIR\n"), std::string::npos) << help;
  EXPECT_EQ(UsageText(kWithArgument),
            "Usage: quorvel [--help] [--reports DIR]\n"
            "Try 'quorvel --help' for more information.\n");
  const std::string ours = HelpText(CommandLineOptions());
  // Walks the program's own table, so an option added there is checked without a new line here.
  for (const CommandLineOption& option : CommandLineOptions()) {
    EXPECT_NE(ours.find(option.name), std::string::npos) << option.name;
    EXPECT_NE(ours.find(option.help), std::string::npos) << option.help;
  }
  // Every soil type --soil-type takes, by key and by name, the default said.
  EXPECT_NE(ours.find("by key or by Chinese name:\n"
                      "  podzolic    灰化土类\n"
                      "  steppe      草原土及红黄壤类 (the default)\n"
                      "  solonetzic  碱化及强碱化土类\n"),
            std::string::npos)
      << ours;
}

}  // namespace
