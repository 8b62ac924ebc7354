// What the theoretical-curve charts plot.
#include "calc/chart_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/code_page.h"
#include "base/number_text.h"
#include "calc/field_text.h"

namespace calc {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips a run of digits; returns how many there were.
std::size_t SkipDigits(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at - start;
}

// Sign, digits with at most one ".", at least one digit, optional exponent:
// the decimal numbers a field shows. Returns the length, 0 when none.
std::size_t DecimalNumberLength(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = SkipDigits(text, at);
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits += SkipDigits(text, at);
  }
  if (digits == 0) return 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (SkipDigits(text, exponent) > 0) at = exponent;
  }
  return at;
}

std::optional<int> GridPercent(std::string_view text) {
  const std::optional<double> value = ChartValue(text);
  if (!value || *value < 0 || *value > 100 || *value != std::floor(*value)) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

std::optional<double> ChartValue(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && IsBlank(text[end - 1])) --end;
  std::string_view number = text.substr(begin, end - begin);
  if (!number.empty() && number.back() == '%') number.remove_suffix(1);
  if (number.empty() || DecimalNumberLength(number) != number.size()) return std::nullopt;
  const double value = base::ParseNumber(number);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::array<PorosityCurve, kGridRows> PorosityCurves() {
  const PorosityGrid grid(0);  // the porosities do not depend on K
  std::array<PorosityCurve, kGridRows> curves{};
  for (int i = 1; i <= kGridRows; ++i) {
    PorosityCurve& curve = curves[static_cast<std::size_t>(i - 1)];
    curve.epsilon = grid.At(i, 1).epsilon;
    curve.delta = grid.At(i, 1).delta;
    for (int j = 1; j <= kGridColumns; ++j) {
      const GridCell& cell = grid.At(i, j);
      curve.points[static_cast<std::size_t>(j - 1)] = {static_cast<double>(cell.beta), cell.porosity};
    }
  }
  return curves;
}

std::optional<MarkedCombination> CombinationMark(const SampleTexts& texts) {
  const auto epsilon = GridPercent(texts.epsilon);
  const auto delta = GridPercent(texts.delta);
  const auto beta = GridPercent(texts.beta);
  const auto gamma = GridPercent(texts.gamma);
  if (!epsilon || !delta || !beta || !gamma) return std::nullopt;
  return MarkedCombination{{*epsilon, *delta, *beta, *gamma},
                           TheoreticalPorosity(*epsilon, *delta, *beta, *gamma)};
}

std::array<ChartPoint, kKmaxRows> KmaxCurve() {
  std::array<ChartPoint, kKmaxRows> points{};
  for (std::size_t r = 0; r < KmaxTable.size(); ++r) {
    points[r] = {KmaxTable[r].coefficientA, KmaxTable[r].kmax};
  }
  return points;
}

Grading GradingOf(const std::array<float, kSizeClasses>& percents, float lambdaIj) {
  const PermeableClasses split = SplitPermeableClasses(percents, lambdaIj);
  Grading grading;
  double finer = 0;
  for (std::size_t k = 0; k < kSizeClasses; ++k) {
    finer += static_cast<double>(percents[k]);
    GradingClass& c = grading.classes[k];
    c.finerBoundMm = k == 0 ? 0.0 : kClassBoundariesMm[k - 1];
    c.coarserBoundMm = k + 1 < kSizeClasses ? kClassBoundariesMm[k] : std::numeric_limits<double>::infinity();
    c.percent = percents[k];
    c.count = split.counts[k];
    switch (c.count) {
      case ClassCount::Whole:
        c.countedPercent = static_cast<double>(percents[k]);
        break;
      case ClassCount::Partial:
        c.countedPercent = split.remaining;
        break;
      case ClassCount::Excluded:
      case ClassCount::NotCounted:
        c.countedPercent = 0;
        break;
    }
    if (k + 1 < kSizeClasses) grading.finer[k] = {kClassBoundariesMm[k], finer};
  }
  const CompositionTotal total = TotalOfComposition(percents);
  grading.total = total.total;
  grading.addsUp = total.addsUp;
  return grading;
}

PercentAxis GradingAxis(const Grading& grading) {
  constexpr double kStep = 10;
  if (grading.addsUp) return {100, 11};
  const double top = std::max(100.0, std::ceil(grading.total / kStep) * kStep);
  const double steps = top / kStep;
  return {top, steps < kMostPercentTicks ? static_cast<int>(steps) + 1 : 11};
}

std::string GradingTotalText(const Grading& grading) {
  std::string text = base::FormatFixed(grading.total, grading.addsUp ? 1 : 4);
  if (text.find('.') == std::string::npos) return text;  // "inf", "nan"
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::array<float, kSizeClasses> PositionPercents(const std::array<std::string, kSizeClasses>& coarseToFine) {
  std::array<float, kSizeClasses> percents{};
  for (std::size_t index = 0; index < kSizeClasses; ++index) {
    percents[kSizeClasses - 1 - index] =
        static_cast<float>(base::ParseNumber(base::CutToBytes(coarseToFine[index], kFieldBytes)));
  }
  return percents;
}

}  // namespace calc
