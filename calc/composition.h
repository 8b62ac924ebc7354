// The permeable particle share lambda-ij and the composition sum.
#pragma once

#include <array>

namespace calc {

// lambda-ij = (K*0.01 / float(Kmax*0.01)) * 100.
double PermeableShare(double kPercent, double kmaxPercent);

inline constexpr int kSizeClasses = 9;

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
