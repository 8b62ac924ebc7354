// The permeable particle share lambda-ij and the composition sum.
#pragma once

#include <array>

namespace calc {

// lambda-ij = (K*0.01 / float(Kmax*0.01)) * 100.
double PermeableShare(double kPercent, double kmaxPercent);

inline constexpr int kSizeClasses = 9;

// The median field texts the main window starts with, in cm, coarse
// (">1.0mm") to fine ("<0.001mm"). 0.0065 for 0.01～0.003mm, not 0.00065:
// the value the window has always started with.
inline constexpr std::array<const char*, kSizeClasses> kMedianStartTexts = {
    "0", "0.075", "0.0375", "0.0175", "0.0075", "0.003", "0.0065", "0.0002", "0"};

struct CompositionResult {
  double sum = 0;         // sum of di^2 * lambda-i %, cm^2
  float permeable = 0;    // the permeable percentage counted
};

// medians and percents in position order, fine (index 0, "<0.001mm") to
// coarse (index 8, ">1.0mm").
CompositionResult CompositionSum(std::array<float, kSizeClasses> medians,
                                 std::array<float, kSizeClasses> percents,
                                 float lambdaIj);

}  // namespace calc
