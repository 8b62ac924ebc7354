// Measured porosity K%.
#include "calc/porosity.h"

#include "base/number_text.h"
#include "calc/result_decimals.h"

namespace calc {

double MeasuredPorosity(double particleDensity, double bulkDensity) {
  const double difference = particleDensity - bulkDensity;
  const double quotient = difference / particleDensity;
  return quotient * 100.0;
}

std::string PorosityText(double k) {
  // "%0.4f" is "%.4f"; a non-finite K is written as the C library writes it
  // ("inf%", "-nan%"), the text is never cut.
  return base::FormatFixed(k, kPorosityDecimals) + "%";
}

}  // namespace calc
