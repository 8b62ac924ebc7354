// The aggregate coefficient A and the maximum porosity Kmax.
#pragma once

#include <array>

namespace calc {

// The percent-to-fraction factor: the single-precision constant 0.01
// (exactly 0.009999999776482582), used in double arithmetic.
inline constexpr float kPercentFactor = 0.01f;

struct KmaxRow {
  double coefficientA;  // A of the combination epsilon 0, delta 100, beta 2(r-1)
  double kmax;          // its theoretical porosity, %
};

inline constexpr int kKmaxRows = 51;

// Row r (1..51) is KmaxTable[r - 1]: exactly the decimals of the printed
// table, anomalies included.
extern const std::array<KmaxRow, kKmaxRows> KmaxTable;

// A from the four percentages as parsed from the fields: epsilon, delta and
// beta scaled to fractions in single precision, gamma in double; then
// ((gamma*delta + epsilon) * 0.4142) + ((beta*delta) * 0.7013).
double AggregateCoefficient(double epsilonPct, double deltaPct, double betaPct,
                            double gammaPct);

// The row (1..51) whose A lies nearest to a; equal differences give the
// lower row.
int NearestKmaxRow(double a);

}  // namespace calc
