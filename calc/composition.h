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

// The nine class percentages of a composition should add up to 100. One
// further off than the tolerance is pointed out to the user; it is never
// refused, and its sum is computed as for any other.
inline constexpr double kCompositionTolerance = 0.5;

struct CompositionTotal {
  double total = 0;     // the nine percentages added in double precision
  bool addsUp = false;  // within kCompositionTolerance of 100
};

CompositionTotal TotalOfComposition(const std::array<float, kSizeClasses>& percents);

}  // namespace calc
