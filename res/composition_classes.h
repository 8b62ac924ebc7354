// The nine size-class rows of the main window's composition group, coarse
// (">1.0mm") to fine ("<0.001mm"): what the template lays out and what the
// window fills in and reads. Their labels are calc::kClassLabels and their
// start medians calc::kMedianStartTexts, in the same order.
#pragma once

#include <array>

#include "res/resource_ids.h"

struct CompositionClass {
  int medianId;               // disabled; holds the class's median di in cm
  int percentId;              // the class percentage λi
  int zeroButtonId;           // 清零
};

inline constexpr std::array<CompositionClass, 9> kCompositionClasses = {{
    {IDC_MEDIAN_OVER_1_0, IDC_PERCENT_OVER_1_0, IDC_ZERO_OVER_1_0},
    {IDC_MEDIAN_1_0_TO_0_5, IDC_PERCENT_1_0_TO_0_5, IDC_ZERO_1_0_TO_0_5},
    {IDC_MEDIAN_0_5_TO_0_25, IDC_PERCENT_0_5_TO_0_25, IDC_ZERO_0_5_TO_0_25},
    {IDC_MEDIAN_0_25_TO_0_10, IDC_PERCENT_0_25_TO_0_10, IDC_ZERO_0_25_TO_0_10},
    {IDC_MEDIAN_0_10_TO_0_05, IDC_PERCENT_0_10_TO_0_05, IDC_ZERO_0_10_TO_0_05},
    {IDC_MEDIAN_0_05_TO_0_01, IDC_PERCENT_0_05_TO_0_01, IDC_ZERO_0_05_TO_0_01},
    {IDC_MEDIAN_0_01_TO_0_003, IDC_PERCENT_0_01_TO_0_003, IDC_ZERO_0_01_TO_0_003},
    {IDC_MEDIAN_0_003_TO_0_001, IDC_PERCENT_0_003_TO_0_001, IDC_ZERO_0_003_TO_0_001},
    {IDC_MEDIAN_UNDER_0_001, IDC_PERCENT_UNDER_0_001, IDC_ZERO_UNDER_0_001},
}};
