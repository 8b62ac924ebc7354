// The decimals of the window's result texts, in one place for the
// calculators that write them and for whatever shows the same numbers again
// (the batch's results workbook).
#pragma once

namespace calc {

inline constexpr int kPorosityDecimals = 4;      // K%: "%0.4f"
inline constexpr int kCoefficientDecimals = 4;   // A: "%0.4f"
inline constexpr int kKmaxDecimals = 4;          // Kmax: "%.4f"
inline constexpr int kShareDecimals = 4;         // lambda-ij: "%0.4f"
inline constexpr int kSumDecimals = 7;           // the composition sum: "%0.7f"
inline constexpr int kPermeabilityDecimals = 4;  // u: "%0.4f"
inline constexpr int kCombinationDecimals = 0;   // epsilon, delta, beta, gamma: "%d"
inline constexpr int kPoreWaterDecimals = 6;     // every result of the pore-water window: "%0.6f"

}  // namespace calc
