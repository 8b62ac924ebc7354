// A result with its uncertainty as a report states it, by GUM's usual
// rounding: the expanded uncertainty U = k·u with k = 2 to two significant
// digits, the value and the interval's ends to U's last decimal place
// ("7.01 ± 0.85 mm·min⁻¹, k = 2"). The window's table and the report both
// write their texts here.
#pragma once

#include <string>
#include <string_view>

#include "calc/chart_data.h"
#include "calc/uncertainty.h"

namespace calc {

inline constexpr int kCoverageFactor = 2;

// Each result of kUncertainQuantities, in its order, as the window and the
// report state it: its label, its unit ("" for none) and the text of its
// value as the main window shows it.
struct StatedQuantity {
  const char* label;
  const char* unit;
  std::string SampleTexts::*text;
};
inline constexpr StatedQuantity kStatedQuantities[] = {
    {"K", "%", &SampleTexts::porosity},
    {"A", "", &SampleTexts::coefficientA},
    {"Kmax", "%", &SampleTexts::kmax},
    {"λij", "%", &SampleTexts::permeableShare},
    {"Σ di² λi %", "cm²", &SampleTexts::compositionSum},
    {"u", "mm·min⁻¹", &SampleTexts::permeability},
};
static_assert(std::size(kStatedQuantities) == kUncertainCount);

struct StatedUncertainty {
  std::string value;     // at U's last decimal place
  std::string standard;  // u to two significant digits
  std::string expanded;  // U = k·u to two significant digits
  std::string low;       // the 95 % interval's ends, at U's last decimal place
  std::string high;
};

// The texts of one result. `chainText` is the value as the chain writes
// it (a trailing "%" is left off), taken whole when the uncertainty is 0:
// then U is "0" and both ends are the value.
StatedUncertainty StateUncertainty(const ResultUncertainty& result, std::string_view chainText);

// "7.01 ± 0.85 mm·min⁻¹, k = 2" (no unit: "0.61 ± 0.05, k = 2").
std::string ExpandedText(const StatedUncertainty& stated, std::string_view unit);
// "0.42 mm·min⁻¹".
std::string StandardText(const StatedUncertainty& stated, std::string_view unit);
// "[6.21, 7.86] mm·min⁻¹".
std::string IntervalText(const StatedUncertainty& stated, std::string_view unit);

// "ε δ β γ = 26 74 90 10，结构组合概率 62.4%；其次 27 73 90 10（31.2%）",
// or "…；无其他组合" when every kept trial gave the measured one.
std::string CombinationText(const UncertaintyResults& results);
// "M = 100000，种子 20251225，剔除 0 次".
std::string RunText(const UncertaintyResults& results);

}  // namespace calc
