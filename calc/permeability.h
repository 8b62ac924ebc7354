// The soil permeability u.
#pragma once

#include <string>

namespace calc {

// 1.414 * 5 * 981 * 60, evaluated from left to right in double precision.
inline constexpr double kPermeabilityQ = 416140.19999999995;
inline constexpr double kPermeabilityP = 1.5708;  // 0.5 * pi, pi = 3.1416
inline constexpr double kPermeabilityV = 0.8384;  // 64 * 0.0131
inline constexpr double kPermeabilityF = 0.01;

// u = (A+1)*A*A*K*S*Q / ((A+P)*V) * F, one double operation at a time on the
// single-precision inputs.
double ComputePermeability(float k, float a, float compositionSum);

// u, computed in mm·min⁻¹, in the units reports and models use: unit
// conversions only (1 mm·min⁻¹ = 6 cm·h⁻¹ = 144 cm·d⁻¹ = 1/60000 m·s⁻¹).
struct PermeabilityInOtherUnits {
  std::string centimetresPerHour;  // "%.4f"
  std::string centimetresPerDay;   // "%.4f"
  std::string metresPerSecond;     // three significant digits, "%.2e": "1.17e-04"
};
PermeabilityInOtherUnits PermeabilityUnits(double millimetresPerMinute);

}  // namespace calc
