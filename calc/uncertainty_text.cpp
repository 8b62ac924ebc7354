#include "calc/uncertainty_text.h"

#include <cmath>

#include "base/number_text.h"

namespace calc {
namespace {

// The decimal place of a positive number's second significant digit once
// rounded there: 2 for 0.847 (0.85), 1 for 0.996 (1.0), -1 for 123 (120).
int SecondDigitPlace(double positive) {
  int place = 1 - static_cast<int>(std::floor(std::log10(positive)));
  // Rounding may carry into a new leading digit (0.0996 → 0.10).
  if (std::round(positive * std::pow(10.0, place)) >= 100) --place;
  return place;
}

// The value rounded to that decimal place; a place left of the point
// rounds to tens, hundreds, ... and is written without decimals.
std::string AtPlace(double value, int place) {
  if (place >= 0) return base::FormatFixed(value, place);
  const double unit = std::pow(10.0, -place);
  return base::FormatFixed(std::round(value / unit) * unit, 0);
}

std::string WithoutPercent(std::string_view text) {
  if (!text.empty() && text.back() == '%') text.remove_suffix(1);
  return std::string(text);
}

std::string WithUnit(std::string text, std::string_view unit) {
  if (!unit.empty()) text.append(" ").append(unit);
  return text;
}

std::string Combination(const StructureCombination& c) {
  const auto texts = CombinationTexts(c);
  return texts[0] + " " + texts[1] + " " + texts[2] + " " + texts[3];
}

// A share of the kept trials as a percentage with one decimal.
std::string Percent(double share) { return base::FormatFixed(100 * share, 1) + "%"; }

}  // namespace

StatedUncertainty StateUncertainty(const ResultUncertainty& result, std::string_view chainText) {
  if (!(result.uncertainty > 0)) {
    const std::string value = WithoutPercent(chainText);
    return {value, "0", "0", value, value};
  }
  const double expanded = kCoverageFactor * result.uncertainty;
  const int place = SecondDigitPlace(expanded);
  return {AtPlace(result.value, place), AtPlace(result.uncertainty, SecondDigitPlace(result.uncertainty)),
          AtPlace(expanded, place), AtPlace(result.low, place), AtPlace(result.high, place)};
}

std::string ExpandedText(const StatedUncertainty& stated, std::string_view unit) {
  return WithUnit(stated.value + " ± " + stated.expanded, unit) + ", k = " + base::FormatInteger(kCoverageFactor);
}

std::string StandardText(const StatedUncertainty& stated, std::string_view unit) {
  return WithUnit(stated.standard, unit);
}

std::string IntervalText(const StatedUncertainty& stated, std::string_view unit) {
  return WithUnit("[" + stated.low + ", " + stated.high + "]", unit);
}

std::string CombinationText(const UncertaintyResults& results) {
  std::string text = "ε δ β γ = " + Combination(results.measured.combination) + "，结构组合概率 " +
                     Percent(results.measured.share) + "；";
  if (!results.runnerUp) return text + "无其他组合";
  return text + "其次 " + Combination(results.runnerUp->combination) + "（" + Percent(results.runnerUp->share) +
         "）";
}

std::string RunText(const UncertaintyResults& results) {
  return "M = " + base::FormatInteger(static_cast<long long>(results.trials)) + "，种子 " +
         std::to_string(results.seed) + "，剔除 " + base::FormatInteger(static_cast<long long>(results.leftOut)) +
         " 次";
}

}  // namespace calc
