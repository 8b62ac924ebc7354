// The pore-type and soil-water-type rows. Each takes its first operand
// rounded to single precision; everything else is double precision.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace calc {

double PoreShareSum(double first, double second);              // first + second
double PoreSharePercentage(double share, double lambdaIj);     // share / lambdaIj * 100
double PoreWaterAmount(double capacity, double percentage);    // percentage * capacity

using PoreRowOperation = double (*)(double first, double second);

// A row's 计算: the operation on its two operand texts, each parsed as a
// field is, written with "%0.6f".
std::string PoreRowText(PoreRowOperation operation, std::string_view firstText,
                        std::string_view secondText);

// The text of the permeable sum as the window shows it when it opens.
std::string PermeableSumText(float permeableSum);

// The classes, by their index in the main window's list (0 = ">1.0mm"),
// whose percentages the window's capillary and ineffective share rows add.
inline constexpr std::array<int, 2> kCapillaryClasses = {5, 6};    // 0.05～0.01, 0.01～0.003mm
inline constexpr std::array<int, 2> kIneffectiveClasses = {7, 8};  // 0.003～0.001, <0.001mm

}  // namespace calc
