// The permeable particle share lambda-ij and the composition sum.
#pragma once

#include <array>
#include <string>

namespace calc {

// lambda-ij = (K*0.01 / float(Kmax*0.01)) * 100.
double PermeableShare(double kPercent, double kmaxPercent);

inline constexpr int kSizeClasses = 9;

// The classes as the window labels them, coarse to fine; a samples header
// names them so too.
inline constexpr std::array<const char*, kSizeClasses> kClassLabels = {
    ">1.0mm",       "1.0～0.5mm",   "0.5～0.25mm",    "0.25～0.10mm", "0.10～0.05mm",
    "0.05～0.01mm", "0.01～0.003mm", "0.003～0.001mm", "<0.001mm"};

// The median field texts the main window starts with, in cm, coarse
// (">1.0mm") to fine ("<0.001mm"). 0.0065 for 0.01～0.003mm, not 0.00065:
// the value the window has always started with.
inline constexpr std::array<const char*, kSizeClasses> kMedianStartTexts = {
    "0", "0.075", "0.0375", "0.0175", "0.0075", "0.003", "0.0065", "0.0002", "0"};

struct CompositionResult {
  double sum = 0;         // sum of di^2 * lambda-i %, cm^2
  float permeable = 0;    // the permeable percentage counted
};

// How a size class counts in the composition sum.
enum class ClassCount {
  Whole,       // finer than the crossing class: counted whole
  Partial,     // the crossing class: counted with the part that fills up to lambda-ij
  Excluded,    // the finest non-zero class, when finer than the crossing class
  NotCounted,  // coarser than the crossing class
};

// The permeable part of a composition: which classes count and how. The
// composition sum and the grading chart both follow this one rule.
struct PermeableClasses {
  std::array<ClassCount, kSizeClasses> counts{};  // position order
  int crossing = -1;      // 0-based position of the crossing class, -1 when none crosses
  float runningSum = 0;   // the running sum where the scan stopped (all nine when none crosses)
  double remaining = 0;   // lambda-ij less the single-precision sum of the classes finer than
                          // the crossing one: the crossing class's counted part
};

// percents in position order, fine (index 0, "<0.001mm") to coarse (index 8,
// ">1.0mm"). Scanning from the fine end, the first class whose cumulative
// percentage exceeds lambda-ij crosses; the finest class that has a non-zero
// percentage is left out when it is finer than the crossing class.
PermeableClasses SplitPermeableClasses(const std::array<float, kSizeClasses>& percents,
                                       float lambdaIj);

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

// The hint on a composition that does not add up ("九个径级的机械组成合计
// 150.0%，不是 100%。"); empty when it does. The window shows it on the sum,
// the batch in its 提示 column, the report under the grading chart.
std::string CompositionHint(const CompositionTotal& total);

}  // namespace calc
