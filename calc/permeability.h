// The soil permeability u.
#pragma once

namespace calc {

// 1.414 * 5 * 981 * 60, evaluated from left to right in double precision.
inline constexpr double kPermeabilityQ = 416140.19999999995;
inline constexpr double kPermeabilityP = 1.5708;  // 0.5 * pi, pi = 3.1416
inline constexpr double kPermeabilityV = 0.8384;  // 64 * 0.0131
inline constexpr double kPermeabilityF = 0.01;

// u = (A+1)*A*A*K*S*Q / ((A+P)*V) * F, one double operation at a time on the
// single-precision inputs.
double ComputePermeability(float k, float a, float compositionSum);

}  // namespace calc
