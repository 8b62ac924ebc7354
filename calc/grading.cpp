// The grading curve read exactly, and the figures read from it.
#include "calc/grading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/code_page.h"
#include "base/number_text.h"
#include "calc/field_text.h"

namespace calc {
namespace {

constexpr std::size_t kBoundaries = kClassBoundariesMm.size();

// Worked out once: a batch reads every sample's curve.
const std::array<double, kBoundaries>& Log10Boundaries() {
  static const std::array<double, kBoundaries> logs = [] {
    std::array<double, kBoundaries> out{};
    for (std::size_t k = 0; k < kBoundaries; ++k) out[k] = std::log10(kClassBoundariesMm[k]);
    return out;
  }();
  return logs;
}

double Log10Boundary(std::size_t k) { return Log10Boundaries()[k]; }

bool Readable(const ClassPercents& percents) {
  double total = 0;
  for (const double p : percents) {
    if (!std::isfinite(p) || p < 0) return false;
    total += p;
  }
  return total > 0;
}

double TotalOf(const ClassPercents& percents) {
  double total = 0;
  for (const double p : percents) total += p;
  return total;
}

bool AddsUp(double total) { return std::fabs(total - 100) <= kRoundingPercent; }

// Four significant digits of a diameter on the curve (0.001 to 1.0 mm), as
// to_chars's general form writes them, by the exact fixed form: with as
// many decimals as four digits take at the value's power of ten, less the
// zeros the general form drops. A value rounding up to the next power
// only gets one zero more to drop. Put into `text`; gives the number the
// text reads as (the zeros dropped change it not).
double FourDigitsOnTheCurve(double mm, std::string& text) {
  int decimals = 3;
  for (const double power : {1.0, 0.1, 0.01}) {
    if (mm < power) ++decimals;
  }
  text.clear();
  const double number = base::AppendFixedAndRead(text, mm, decimals);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return number;
}

// A diameter's text put into `text`, and its number (NaN beyond the curve).
double DiameterFigure(const DiameterReading& reading, std::string& text) {
  switch (reading.where) {
    case DiameterReading::Where::Finer:
      text = "<0.001";
      return GradingNumbers::kNoNumber;
    case DiameterReading::Where::Coarser:
      text = ">1.0";
      return GradingNumbers::kNoNumber;
    case DiameterReading::Where::Within:
      break;
  }
  return FourDigitsOnTheCurve(reading.mm, text);
}

// A figure with fixed decimals put into `text`, and its number; "未定" and
// NaN without a value.
double FixedFigure(const std::optional<double>& value, int decimals, std::string& text) {
  text.clear();
  if (!value) {
    text = kUndetermined;
    return GradingNumbers::kNoNumber;
  }
  return base::AppendFixedAndRead(text, *value, decimals);
}

// That the percentages were taken relative to their total.
std::string RelativeHint(double total) {
  Grading shown;
  shown.total = total;
  return "质地与粒径特征按九个径级占其合计 " + GradingTotalText(shown) + "% 的比例计算。";
}

}  // namespace

ClassPercents ClassPercentsOf(const std::array<std::string, kSizeClasses>& coarseToFine) {
  ClassPercents percents{};
  for (std::size_t index = 0; index < kSizeClasses; ++index) {
    percents[kSizeClasses - 1 - index] = base::ParseNumber(base::CutToBytes(coarseToFine[index], kFieldBytes));
  }
  return percents;
}

std::optional<GradingCurve> GradingCurveOf(const ClassPercents& percents) {
  if (!Readable(percents)) return std::nullopt;
  GradingCurve curve;
  curve.given = percents;
  curve.total = TotalOf(percents);
  curve.relative = !AddsUp(curve.total);
  double finer = 0;
  for (std::size_t k = 0; k < kSizeClasses; ++k) {
    curve.shares[k] = curve.relative ? percents[k] / curve.total * 100 : percents[k];
    finer += curve.shares[k];
    if (k < kBoundaries) curve.finer[k] = finer;
  }
  for (std::size_t k = 0; k < kGravelClass; ++k) curve.fineEarthGiven += percents[k];
  return curve;
}

std::string GradingHint(const ClassPercents& percents) {
  if (!Readable(percents)) {
    for (const double p : percents) {
      if (!std::isfinite(p) || p < 0) return "九个径级的机械组成须是不小于 0 的数，质地与粒径特征未定。";
    }
    return "九个径级的机械组成都是 0，质地与粒径特征未定。";
  }
  const double total = TotalOf(percents);
  return AddsUp(total) ? std::string() : RelativeHint(total);
}

std::string GradingHint(const GradingCurve& curve) { return curve.relative ? RelativeHint(curve.total) : std::string(); }

std::optional<CurvePlace> PlaceOnCurve(double diameterMm) {
  if (!(diameterMm >= kClassBoundariesMm.front() && diameterMm <= kClassBoundariesMm.back())) return std::nullopt;
  std::size_t k = 0;
  while (k + 2 < kBoundaries && diameterMm > kClassBoundariesMm[k + 1]) ++k;
  return CurvePlace{k, (std::log10(diameterMm) - Log10Boundary(k)) / (Log10Boundary(k + 1) - Log10Boundary(k))};
}

double PercentFinerAt(const GradingCurve& curve, const CurvePlace& place) {
  const std::size_t k = place.segment;
  return curve.finer[k] + place.along * (curve.finer[k + 1] - curve.finer[k]);
}

std::optional<double> PercentFinerAt(const GradingCurve& curve, double diameterMm) {
  const std::optional<CurvePlace> place = PlaceOnCurve(diameterMm);
  if (!place) return std::nullopt;
  return PercentFinerAt(curve, *place);
}

DiameterReading DiameterAtPercent(const GradingCurve& curve, double percentFiner) {
  using Where = DiameterReading::Where;
  const auto& finer = curve.finer;
  if (finer[0] > percentFiner + kRoundingPercent) return {Where::Finer, 0};
  if (finer[0] >= percentFiner - kRoundingPercent) return {Where::Within, kClassBoundariesMm[0]};
  for (std::size_t k = 1; k < kBoundaries; ++k) {
    if (finer[k] < percentFiner - kRoundingPercent) continue;
    // finer[k - 1] is below the percentage and finer[k] reaches it: the
    // segment rises, and the percentage is met once on it.
    double t = (percentFiner - finer[k - 1]) / (finer[k] - finer[k - 1]);
    t = std::clamp(t, 0.0, 1.0);  // no NaN: the segment rises
    const double log10Mm = Log10Boundary(k - 1) + t * (Log10Boundary(k) - Log10Boundary(k - 1));
    return {Where::Within, std::pow(10.0, log10Mm)};
  }
  return {Where::Coarser, 0};
}

GradingFigures GradingFiguresOf(const GradingCurve& curve) {
  using Where = DiameterReading::Where;
  GradingFigures figures;
  figures.d10 = DiameterAtPercent(curve, 10);
  figures.d30 = DiameterAtPercent(curve, 30);
  figures.d50 = DiameterAtPercent(curve, 50);
  figures.d60 = DiameterAtPercent(curve, 60);
  const bool d10 = figures.d10.where == Where::Within;
  const bool d30 = figures.d30.where == Where::Within;
  const bool d60 = figures.d60.where == Where::Within;
  if (d10 && d60) figures.cu = figures.d60.mm / figures.d10.mm;
  if (d10 && d30 && d60) figures.cc = figures.d30.mm * figures.d30.mm / (figures.d10.mm * figures.d60.mm);
  figures.physicalClay = PhysicalClayOf(curve);
  figures.gravel = curve.shares[kGravelClass];
  return figures;
}

double FineEarthOf(const GradingCurve& curve) { return curve.finer[kBoundaries - 1]; }

std::optional<double> PhysicalClayOf(const GradingCurve& curve) {
  const double fineEarth = FineEarthOf(curve);
  if (!(fineEarth > 0)) return std::nullopt;
  return FineEarthShare(curve, 0, kPhysicalClayClasses - 1);
}

double FineEarthShare(const GradingCurve& curve, std::size_t first, std::size_t last) {
  double part = 0;
  for (std::size_t k = first; k <= last && k < kGravelClass; ++k) part += curve.given[k];
  return part / curve.fineEarthGiven * 100;
}

std::string DiameterText(const DiameterReading& reading) {
  std::string text;
  DiameterFigure(reading, text);
  return text;
}

void PutGradingReading(const std::optional<GradingFigures>& figures, GradingTexts& t, GradingNumbers& n) {
  if (!figures) {
    for (std::string* text : {&t.d10, &t.d30, &t.d50, &t.d60, &t.cu, &t.cc, &t.physicalClay, &t.gravel}) {
      *text = kUndetermined;
    }
    n = {};
    return;
  }
  n.d10 = DiameterFigure(figures->d10, t.d10);
  n.d30 = DiameterFigure(figures->d30, t.d30);
  n.d50 = DiameterFigure(figures->d50, t.d50);
  n.d60 = DiameterFigure(figures->d60, t.d60);
  n.cu = FixedFigure(figures->cu, 2, t.cu);
  n.cc = FixedFigure(figures->cc, 2, t.cc);
  n.physicalClay = FixedFigure(figures->physicalClay, 1, t.physicalClay);
  n.gravel = FixedFigure(figures->gravel, 1, t.gravel);
}

GradingTexts GradingTextsOf(const std::optional<GradingFigures>& figures) {
  GradingTexts texts;
  GradingNumbers numbers;
  PutGradingReading(figures, texts, numbers);
  return texts;
}

}  // namespace calc
