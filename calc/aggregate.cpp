// The aggregate coefficient A and the maximum porosity Kmax.
#include "calc/aggregate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace calc {

// Exactly the decimals of the printed table, rows 1..51 (epsilon 0, delta
// 100, beta 2(r-1), gamma 100-beta). The A column mostly follows
// 0.4142 + 0.005742 (r-1) and the Kmax column steps by about 0.2294, but the
// table is data: rows 1, 5, 19, 45, 51 (A) and 26, 42 (Kmax) do not follow
// those rules and must stay as printed.
const std::array<KmaxRow, kKmaxRows> KmaxTable = {{
    {0.414214, 53.5427},  //  1: beta 0, gamma 100 (A: rule gives 0.4142)
    {0.419942, 53.772},   //  2: beta 2, gamma 98
    {0.425684, 54.0014},  //  3: beta 4, gamma 96
    {0.431426, 54.2308},  //  4: beta 6, gamma 94
    {0.437166, 54.4602},  //  5: beta 8, gamma 92 (A: rule gives 0.437168)
    {0.44291, 54.6895},   //  6: beta 10, gamma 90
    {0.448652, 54.9189},  //  7: beta 12, gamma 88
    {0.454394, 55.1483},  //  8: beta 14, gamma 86
    {0.460136, 55.3776},  //  9: beta 16, gamma 84
    {0.465878, 55.607},   // 10: beta 18, gamma 82
    {0.47162, 55.8364},   // 11: beta 20, gamma 80
    {0.477362, 56.0658},  // 12: beta 22, gamma 78
    {0.483104, 56.2951},  // 13: beta 24, gamma 76
    {0.488846, 56.5245},  // 14: beta 26, gamma 74
    {0.494588, 56.7539},  // 15: beta 28, gamma 72
    {0.50033, 56.9833},   // 16: beta 30, gamma 70
    {0.506072, 57.2126},  // 17: beta 32, gamma 68
    {0.511814, 57.442},   // 18: beta 34, gamma 66
    {0.517555, 57.6714},  // 19: beta 36, gamma 64 (A: rule gives 0.517556)
    {0.523298, 57.9007},  // 20: beta 38, gamma 62
    {0.52904, 58.1301},   // 21: beta 40, gamma 60
    {0.534782, 58.3595},  // 22: beta 42, gamma 58
    {0.540524, 58.5888},  // 23: beta 44, gamma 56
    {0.546266, 58.8182},  // 24: beta 46, gamma 54
    {0.552008, 59.0476},  // 25: beta 48, gamma 52
    {0.55775, 59.227},    // 26: beta 50, gamma 50 (Kmax 59.227, not 59.277)
    {0.563492, 59.5063},  // 27: beta 52, gamma 48
    {0.569234, 59.7357},  // 28: beta 54, gamma 46
    {0.574976, 59.9651},  // 29: beta 56, gamma 44
    {0.580718, 60.1944},  // 30: beta 58, gamma 42
    {0.58646, 60.4238},   // 31: beta 60, gamma 40
    {0.592202, 60.6532},  // 32: beta 62, gamma 38
    {0.597944, 60.8825},  // 33: beta 64, gamma 36
    {0.603686, 61.112},   // 34: beta 66, gamma 34
    {0.609428, 61.3413},  // 35: beta 68, gamma 32
    {0.61517, 61.5707},   // 36: beta 70, gamma 30
    {0.620912, 61.8},     // 37: beta 72, gamma 28
    {0.626654, 62.0294},  // 38: beta 74, gamma 26
    {0.632396, 62.2588},  // 39: beta 76, gamma 24
    {0.638138, 62.4881},  // 40: beta 78, gamma 22
    {0.64388, 62.7175},   // 41: beta 80, gamma 20
    {0.649622, 62.9496},  // 42: beta 82, gamma 18 (Kmax 62.9496, not 62.9469)
    {0.655364, 63.1762},  // 43: beta 84, gamma 16
    {0.661106, 63.4056},  // 44: beta 86, gamma 14
    {0.66848, 63.635},    // 45: beta 88, gamma 12 (A 0.66848, not 0.666848)
    {0.67259, 63.8644},   // 46: beta 90, gamma 10
    {0.678332, 64.0937},  // 47: beta 92, gamma 8
    {0.684074, 64.3231},  // 48: beta 94, gamma 6
    {0.689816, 64.5525},  // 49: beta 96, gamma 4
    {0.695558, 64.7818},  // 50: beta 98, gamma 2
    {0.701302, 65.0112},  // 51: beta 100, gamma 0 (A: rule gives 0.7013)
}};

double AggregateCoefficient(double epsilonPct, double deltaPct, double betaPct,
                            double gammaPct) {
  const double factor = static_cast<double>(kPercentFactor);
  // Step 2: epsilon, delta, beta scaled in double, then held in single
  // precision; gamma scaled the same way and kept in double.
  const float epsilon = static_cast<float>(epsilonPct * factor);
  const float delta = static_cast<float>(deltaPct * factor);
  const float beta = static_cast<float>(betaPct * factor);
  const double gamma = gammaPct * factor;
  // Step 3, one double operation at a time.
  const double p = gamma * static_cast<double>(delta);
  const double q = p + static_cast<double>(epsilon);
  const double s = q * 0.4142;
  const double t = static_cast<double>(beta) * static_cast<double>(delta);
  const double u = t * 0.7013;
  return s + u;
}

int NearestKmaxRow(double a) {
  // A NaN a makes every comparison of the scan false: row 1 stays.
  if (std::isnan(a)) return 1;
  // The rows' A rise, and A - a rounds monotonically, so the differences
  // fall up to a and rise after it: the nearest row is the last at or
  // below a or the first above it. Of equally near rows the scan kept the
  // lowest (strict: equal differences keep the lower row), and equal
  // differences can only run on below the nearest: so step down over them.
  // Half a dozen comparisons instead of fifty-one; the chain finds a row
  // for every sample.
  const auto difference = [&](std::size_t i) { return std::fabs(KmaxTable[i].coefficientA - a); };
  const auto above = static_cast<std::size_t>(
      std::upper_bound(KmaxTable.begin(), KmaxTable.end(), a,
                       [](double value, const KmaxRow& row) { return value < row.coefficientA; }) -
      KmaxTable.begin());
  std::size_t nearest = above < KmaxTable.size() ? above : KmaxTable.size() - 1;
  if (above > 0 && !(difference(nearest) < difference(above - 1))) nearest = above - 1;
  while (nearest > 0 && difference(nearest - 1) == difference(nearest)) --nearest;
  return static_cast<int>(nearest) + 1;
}

}  // namespace calc
