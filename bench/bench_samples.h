// The samples the benches feed a batch: random but the same every run (a
// fixed seed): densities of lab soils, nine class percentages adding up to
// 100, a saturated water capacity.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

inline std::string SamplesCsv(std::size_t count) {
  std::mt19937 random(20261221);
  std::uniform_real_distribution<double> particle(2.5, 2.8), bulk(1.0, 1.7), share(0.0, 1.0), water(20, 50);
  std::string text =
      "样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,"
      "0.05～0.01mm,0.01～0.003mm,0.003～0.001mm,<0.001mm,饱和持水量\n";
  char buffer[64];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(buffer, sizeof buffer, "S%06zu,%.3f,%.3f", i, particle(random), bulk(random));
    text += buffer;
    double shares[9];
    double total = 0;
    for (double& s : shares) total += (s = share(random));
    // Hundredths of the running total rounded, so that the nine texts add
    // up to exactly 100, as a lab's do.
    double running = 0;
    long before = 0;
    for (const double s : shares) {
      running += s;
      const long upTo = std::lround(10000 * running / total);
      const long hundredths = upTo - before;
      before = upTo;
      std::snprintf(buffer, sizeof buffer, ",%ld.%02ld", hundredths / 100, hundredths % 100);
      text += buffer;
    }
    std::snprintf(buffer, sizeof buffer, ",%.1f\n", water(random));
    text += buffer;
  }
  return text;
}

// A text cut at each separator.
inline std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

// The cells of each sample line of SamplesCsv's text, the header left out.
inline std::vector<std::vector<std::string_view>> SampleLines(std::string_view csv) {
  std::vector<std::vector<std::string_view>> lines;
  const std::vector<std::string_view> texts = Split(csv, '\n');
  for (std::size_t line = 1; line < texts.size(); ++line) {
    if (!texts[line].empty()) lines.push_back(Split(texts[line], ','));
  }
  return lines;
}
