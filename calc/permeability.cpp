// The soil permeability u.
#include "calc/permeability.h"

namespace calc {

double ComputePermeability(float k, float a, float compositionSum) {
  constexpr float kOne = 1.0f;  // the single-precision 1 of A + 1
  const double kk = static_cast<double>(k);
  const double aa = static_cast<double>(a);
  const double ss = static_cast<double>(compositionSum);
  double n = aa + static_cast<double>(kOne);  // 1
  n = n * aa;                                 // 2
  n = n * aa;                                 // 3
  n = n * kk;                                 // 4
  n = n * ss;                                 // 5
  n = n * kPermeabilityQ;                     // 6
  double d = aa + kPermeabilityP;             // 7
  d = d * kPermeabilityV;                     // 8
  double u = n / d;                           // 9
  u = u * kPermeabilityF;                     // 10
  return u;
}

}  // namespace calc
