// The pore-type and soil-water-type rows: the first operand is
// rounded to single precision, everything else is double precision.
#include "calc/pore_water.h"

#include "base/number_text.h"
#include "calc/result_decimals.h"

namespace calc {
namespace {
double Single(double x) { return static_cast<double>(static_cast<float>(x)); }
}  // namespace

double PoreShareSum(double first, double second) {
  return Single(first) + second;
}

double PoreSharePercentage(double share, double lambdaIj) {
  const double quotient = Single(share) / lambdaIj;  // the division first
  return quotient * 100.0;
}

double PoreWaterAmount(double capacity, double percentage) {
  return percentage * Single(capacity);  // second x first
}

std::string PoreRowText(PoreRowOperation operation, std::string_view firstText,
                        std::string_view secondText) {
  return base::FormatFixed(operation(base::ParseNumber(firstText), base::ParseNumber(secondText)),
                          kPoreWaterDecimals);
}

std::string PermeableSumText(float permeableSum) {
  return base::FormatFixed(static_cast<double>(permeableSum), kPoreWaterDecimals);
}

}  // namespace calc
