#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>

#include "base/number_text.h"
#include "calc/uncertainty.h"

namespace {

// A whole number of decimal digits alone, no sign and no blank, within the
// type; nothing for any other text.
template <typename Number>
std::optional<Number> WholeNumber(const std::string& text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

// Keeps a number or, for a text that is none, the text to be named.
template <typename Number>
void Take(const std::optional<Number>& number, const std::string& text, std::optional<Number>& value,
          std::optional<std::string>& bad) {
  value = number;
  bad.reset();
  if (!number) bad = text;
}

std::optional<std::size_t> TrialsIn(const std::string& text) {
  const std::optional<std::size_t> trials = WholeNumber<std::size_t>(text);
  if (trials && (*trials < calc::kFewestTrials || *trials > calc::kMostTrials)) return std::nullopt;
  return trials;
}

const std::string kTrialsHelp = "with --uncertainty: trials per sample, 2 to " + std::to_string(calc::kMostTrials) +
                                " (default " + std::to_string(calc::kDefaultTrials) + ")";
const std::string kMostSeed = std::to_string(std::numeric_limits<std::uint64_t>::max());
const std::string kSeedHelp = "with --uncertainty: its seed, 0 to 2^64 - 1 (default " +
                              std::to_string(calc::kDefaultSeed) + ")";

const std::vector<CommandLineOption> kOptions = {
    {"--help", "-h", "", "print this help and exit",
     [](Invocation& invocation, const std::string&) { invocation.mode = Invocation::Mode::Help; }},
    {"--version", "-V", "", "print the version and exit",
     [](Invocation& invocation, const std::string&) { invocation.mode = Invocation::Mode::Version; }},
    {"--batch", "", "SAMPLES", "compute every sample of a CSV, .xls, .xlsx or .ods file, without a window",
     [](Invocation& invocation, const std::string& samples) {
       invocation.mode = Invocation::Mode::Batch;
       invocation.samples = samples;
     }},
    {"--sheet", "", "NAME", "with --batch: read the samples from the workbook's sheet NAME (default: the first)",
     [](Invocation& invocation, const std::string& name) { invocation.sheet = name; }},
    {"--output", "-o", "RESULTS", "with --batch: the results file (.xls, .xlsx or .csv)",
     [](Invocation& invocation, const std::string& results) { invocation.results = results; }},
    {"--reports", "", "DIR", "with --batch: write each sample's one-page PDF report into DIR",
     [](Invocation& invocation, const std::string& directory) { invocation.reports = directory; }},
    {"--force", "", "", "with --batch: replace a results file or reports that exist",
     [](Invocation& invocation, const std::string&) { invocation.force = true; }},
    {"--soil-type", "", "NAME",
     "with --batch: the soil type 卡庆斯基制 classes by (default steppe)",
     [](Invocation& invocation, const std::string& name) {
       invocation.soilType = calc::SoilTypeNamed(name);
       invocation.unknownSoilType.reset();
       if (!invocation.soilType) invocation.unknownSoilType = name;
     }},
    {"--uncertainty", "", "",
     "with --batch: each result's uncertainty, by Monte Carlo",
     [](Invocation& invocation, const std::string&) { invocation.uncertainty = true; }},
    {"--trials", "", "N", kTrialsHelp,
     [](Invocation& invocation, const std::string& text) {
       Take(TrialsIn(text), text, invocation.trials, invocation.badTrials);
     }},
    {"--seed", "", "S", kSeedHelp,
     [](Invocation& invocation, const std::string& text) {
       Take(WholeNumber<std::uint64_t>(text), text, invocation.seed, invocation.badSeed);
     }},
};

const CommandLineOption* FindOption(std::string_view word,
                                    const std::vector<CommandLineOption>& options) {
  const auto found = std::find_if(options.begin(), options.end(), [word](const CommandLineOption& option) {
    return word == option.name || (!option.shortName.empty() && word == option.shortName);
  });
  return found == options.end() ? nullptr : &*found;
}

// Built by appending: GCC 12 warns falsely about "literal" + std::string.
std::string Quoted(std::string_view word) {
  std::string text(1, '\'');
  text += word;
  text += '\'';
  return text;
}

// The names --soil-type takes: "podzolic (灰化土类), steppe (…) or solonetzic (…)".
std::string SoilTypesText() {
  std::string text;
  for (const calc::KachinskySoilType type : calc::kKachinskySoilTypes) {
    if (!text.empty()) text += type == calc::kKachinskySoilTypes.back() ? " or " : ", ";
    (((text += calc::SoilTypeKey(type)) += " (") += calc::SoilTypeName(type)) += ')';
  }
  return text + ", by key or by Chinese name";
}

// The same for the help, a line each.
std::string SoilTypeLines() {
  std::string text;
  for (const calc::KachinskySoilType type : calc::kKachinskySoilTypes) {
    const std::string key = calc::SoilTypeKey(type);
    text += "  " + key + std::string(12 - key.size(), ' ') + calc::SoilTypeName(type);
    text += type == calc::kDefaultSoilType ? " (the default)\n" : "\n";
  }
  return text;
}


// "-h, --help ARG" as the help lists an option.
std::string Synopsis(const CommandLineOption& option) {
  std::string text(option.shortName.empty() ? "    " : option.shortName);
  if (!option.shortName.empty()) text += ", ";
  text += option.name;
  if (!option.argument.empty()) (text += ' ') += option.argument;
  return text;
}

}  // namespace

const std::vector<CommandLineOption>& CommandLineOptions() { return kOptions; }

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<CommandLineOption>& options) {
  ParsedCommandLine parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
    const std::string_view name = std::string_view(word).substr(0, equals);
    const CommandLineOption* option = FindOption(name, options);
    if (option == nullptr) {
      parsed.error = word.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ";
      parsed.error += Quoted(name);
      return parsed;
    }
    std::string value;
    if (option->argument.empty()) {
      if (equals != std::string::npos) {
        parsed.error = "option " + Quoted(name) + " takes no argument";
        return parsed;
      }
    } else if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      parsed.error = "option " + Quoted(name) + " needs an argument ";
      parsed.error += option->argument;
      return parsed;
    }
    option->apply(parsed.invocation, value);
  }
  const Invocation& invocation = parsed.invocation;
  if (invocation.unknownSoilType) {
    parsed.error = "unknown soil type " + Quoted(*invocation.unknownSoilType) + ": NAME is " + SoilTypesText();
  } else if (invocation.badTrials) {
    parsed.error = "trials " + Quoted(*invocation.badTrials) + ": N is a whole number from 2 to " +
                   std::to_string(calc::kMostTrials);
  } else if (invocation.badSeed) {
    parsed.error = "seed " + Quoted(*invocation.badSeed) + ": S is a whole number from 0 to " + kMostSeed;
  } else if (invocation.mode != Invocation::Mode::Batch &&
             (!invocation.results.empty() || !invocation.reports.empty() || invocation.force ||
              invocation.soilType || !invocation.sheet.empty())) {
    parsed.error = "options '-o', '--reports', '--force', '--soil-type' and '--sheet' go with '--batch'";
  } else if (invocation.mode != Invocation::Mode::Batch && invocation.uncertainty) {
    parsed.error = "option '--uncertainty' goes with '--batch'";
  } else if (!invocation.uncertainty && (invocation.trials || invocation.seed)) {
    // Refused rather than implied: a results file gets its uncertainty
    // columns only when asked for by name.
    parsed.error = "options '--trials' and '--seed' go with '--uncertainty'";
  }
  return parsed;
}

std::string UsageText(const std::vector<CommandLineOption>& options) {
  std::string text = "Usage: quorvel";
  for (const CommandLineOption& option : options) {
    (text += " [") += option.name;
    if (!option.argument.empty()) (text += ' ') += option.argument;
    text += ']';
  }
  return text + "\nTry 'quorvel --help' for more information.\n";
}

std::string HelpText(const std::vector<CommandLineOption>& options) {
  std::size_t width = 0;
  for (const CommandLineOption& option : options) width = std::max(width, Synopsis(option).size());
  std::string text =
      "Usage: quorvel [OPTION]...\n"
      "土壤物理性质计算程序: computes the porosity, structure, aggregate coefficient,\n"
      "composition sum and permeability of a soil layer.\n"
      "Without options it opens its window and records each run in the workbooks\n"
      "实验数据.xls and 实验数据二.xls in the current directory.\n"
      "\n"
      "Options:\n";
  for (const CommandLineOption& option : options) {
    const std::string synopsis = Synopsis(option);
    text += "  " + synopsis + std::string(width - synopsis.size() + 2, ' ');
    (text += option.help) += '\n';
  }
  return text +
         "\n"
         "The soil types --soil-type takes, by key or by Chinese name:\n" + SoilTypeLines() +
         "\n"
         "With --uncertainty each computed sample's K%, A, λij, Σ di² λi % and u get\n"
         "their standard uncertainty and 95% interval, and its structure combination\n"
         "the share of draws that give it, by Monte Carlo (JCGM 101) around the\n"
         "built-in u(ρs) = " + base::ShortestText(calc::kDefaultParticleDensityUncertainty) + " g/cm³, u(ρb) = " +
         base::ShortestText(calc::kDefaultBulkDensityUncertainty) + " g/cm³ and u(p) = " +
         base::ShortestText(calc::kDefaultClassUncertainty) + " percentage point,\n"
         "or the sample's own 土粒密度不确定度, 土壤容重不确定度 and 机械组成不确定度\n"
         "(u_particle_density, u_bulk_density, u_composition; an empty cell takes the\n"
         "default). The same seed gives the same results on any number of cores.\n"
         "\n"
         "Exit status: 0 on success, 1 when no display can be opened, 2 for a command\n"
         "line it does not understand.\n"
         "A batch exits with 0 when every sample was computed, 1 when some were refused\n"
         "(each with its reason in the results' 错误 column), and 2 when the samples\n"
         "could not be read or the results not written (then nothing was written), or\n"
         "when some reports were not written (then the results and every report\n"
         "written stay, each whole, and the summary names the others). It never\n"
         "replaces a results file or a report without --force, never writes a report\n"
         "through a link, and never touches 实验数据.xls or 实验数据二.xls.\n";
}

std::string VersionText() {
  return "quorvel " QUORVEL_VERSION
         "\n"
         "License: MIT. There is NO WARRANTY, to the extent permitted by law.\n";
}
