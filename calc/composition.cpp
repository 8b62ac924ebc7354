// The permeable particle share lambda-ij and the composition sum.
#include "calc/composition.h"

#include <cmath>
#include <cstddef>

#include "base/number_text.h"
#include "calc/aggregate.h"  // kPercentFactor

namespace calc {

double PermeableShare(double kPercent, double kmaxPercent) {
  const double factor = static_cast<double>(kPercentFactor);
  const float kmax = static_cast<float>(kmaxPercent * factor);  // step 2
  const double k = kPercent * factor;                            // step 3
  const double quotient = k / static_cast<double>(kmax);         // step 4
  return quotient * 100.0;
}

PermeableClasses SplitPermeableClasses(const std::array<float, kSizeClasses>& percents,
                                       float lambdaIj) {
  const double l = static_cast<double>(lambdaIj);
  PermeableClasses split;
  split.counts.fill(ClassCount::Whole);

  // Step 4: the crossing class.
  float s = 0;
  float prev = 0;
  for (int j = 0; j < kSizeClasses; ++j) {
    prev = s;
    const double t = static_cast<double>(prev) +
                     static_cast<double>(percents[static_cast<std::size_t>(j)]);
    s = static_cast<float>(t);
    if (t > l) {
      split.crossing = j;
      break;
    }
  }
  split.runningSum = s;
  if (split.crossing >= 0) {
    const auto j = static_cast<std::size_t>(split.crossing);
    split.remaining = l - static_cast<double>(prev);  // step 5
    split.counts[j] = ClassCount::Partial;
    for (std::size_t k = j + 1; k < kSizeClasses; ++k) split.counts[k] = ClassCount::NotCounted;
  }

  // Step 7: the finest non-zero class counts for nothing when it is finer
  // than the crossing class (at or past it, leaving it out changes nothing).
  const std::size_t finer =
      split.crossing >= 0 ? static_cast<std::size_t>(split.crossing) : kSizeClasses;
  for (std::size_t k = 0; k < kSizeClasses; ++k) {
    if (percents[k] != 0.0f) {
      if (k < finer) split.counts[k] = ClassCount::Excluded;
      break;
    }
  }
  return split;
}

CompositionResult CompositionSum(std::array<float, kSizeClasses> medians,
                                 std::array<float, kSizeClasses> percents,
                                 float lambdaIj) {
  const double factor = static_cast<double>(kPercentFactor);
  const auto& d = medians;
  auto& p = percents;  // working copy: step 7 zeroes the excluded class
  const PermeableClasses split = SplitPermeableClasses(percents, lambdaIj);
  for (std::size_t k = 0; k < kSizeClasses; ++k) {
    if (split.counts[k] == ClassCount::Excluded) p[k] = 0.0f;
  }

  CompositionResult result;
  if (split.crossing >= 0) {
    const auto j = static_cast<std::size_t>(split.crossing);
    double r = split.remaining;
    // Step 6: the partial term of the crossing class.
    const float rSingle = static_cast<float>(r);
    const double dj = static_cast<double>(d[j]);
    double sum = dj * ((static_cast<double>(rSingle) * factor) * dj);
    // Step 8: the finer classes, whole, from coarse to fine.
    for (std::size_t k = j; k-- > 0;) {
      const double pk = static_cast<double>(p[k]);
      const double dk = static_cast<double>(d[k]);
      r = r + pk;
      sum = sum + ((pk * dk) * dk) * factor;
    }
    result.sum = sum;
    result.permeable = static_cast<float>(r);  // step 9
    return result;
  }

  // No class crosses lambda-ij (the nine percentages together do not exceed
  // it, or lambda-ij is NaN). Team decision, as this case is left open:
  // there is no coarser class to take a partial term from, so every class
  // counts whole; the exclusion of step 7 still applies; step 8 then runs
  // over all nine classes, coarse to fine, from r = 0 and sum = 0, and the
  // permeable sum is the double total of the classes counted, rounded to
  // single precision. It never exceeds the composition's own total (its
  // runningSum, the single-precision running sum of step 4 over all nine): for
  // non-negative percentages the counted classes are a subset of them, and
  // the final clamp only guards against rounding of a different summation
  // order and against negative percentages typed past the numeric check.
  double r = 0;
  double sum = 0;
  for (std::size_t k = kSizeClasses; k-- > 0;) {
    const double pk = static_cast<double>(p[k]);
    const double dk = static_cast<double>(d[k]);
    r = r + pk;
    sum = sum + ((pk * dk) * dk) * factor;
  }
  result.sum = sum;
  result.permeable = static_cast<float>(r);
  if (result.permeable > split.runningSum) result.permeable = split.runningSum;
  return result;
}

CompositionTotal TotalOfComposition(const std::array<float, kSizeClasses>& percents) {
  double total = 0;
  for (const float percent : percents) total += static_cast<double>(percent);
  return {total, std::fabs(total - 100) <= kCompositionTolerance};
}

std::string CompositionHint(const CompositionTotal& total) {
  if (total.addsUp) return {};
  return "九个径级的机械组成合计 " + base::FormatFixed(total.total, 1) + "%，不是 100%。";
}

}  // namespace calc
