// The soil permeability u.
#include "calc/permeability.h"

#include <charconv>

#include "base/number_text.h"

namespace calc {

double ComputePermeability(float k, float a, float compositionSum) {
  constexpr float kOne = 1.0f;  // the single-precision 1 of A + 1
  const double kk = static_cast<double>(k);
  const double aa = static_cast<double>(a);
  const double ss = static_cast<double>(compositionSum);
  double n = aa + static_cast<double>(kOne);  // 1
  n = n * aa;                                 // 2
  n = n * aa;                                 // 3
  n = n * kk;                                 // 4
  n = n * ss;                                 // 5
  n = n * kPermeabilityQ;                     // 6
  double d = aa + kPermeabilityP;             // 7
  d = d * kPermeabilityV;                     // 8
  double u = n / d;                           // 9
  u = u * kPermeabilityF;                     // 10
  return u;
}

namespace {

constexpr double kCentimetresPerHourPerMillimetrePerMinute = 6;
constexpr double kCentimetresPerDayPerMillimetrePerMinute = 144;
constexpr double kMillimetresPerMinutePerMetrePerSecond = 60000;

// printf "%.2e" in every locale.
std::string ThreeSignificantDigits(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 2).ptr;
  return std::string(text, end);
}

}  // namespace

PermeabilityInOtherUnits PermeabilityUnits(double millimetresPerMinute) {
  return {base::FormatFixed(millimetresPerMinute * kCentimetresPerHourPerMillimetrePerMinute, 4),
          base::FormatFixed(millimetresPerMinute * kCentimetresPerDayPerMillimetrePerMinute, 4),
          ThreeSignificantDigits(millimetresPerMinute / kMillimetresPerMinutePerMetrePerSecond)};
}

}  // namespace calc
