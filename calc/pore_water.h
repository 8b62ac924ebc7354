// The pore-type and soil-water-type rows. Each takes its first operand
// rounded to single precision; everything else is double precision.
#pragma once

namespace calc {

double PoreShareSum(double first, double second);              // first + second
double PoreSharePercentage(double share, double lambdaIj);     // share / lambdaIj * 100
double PoreWaterAmount(double capacity, double percentage);    // percentage * capacity

}  // namespace calc
