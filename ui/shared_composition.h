// The process-wide copy of the composition percentages and of lambda-ij,
// kept up to date by the main window's fields and read by the composition
// sum and the pore-water window.
#pragma once

#include <array>
#include <string>

struct SharedCompositionRecord {
  // Index 0 is ">1.0mm" (field 1014) up to index 8, "<0.001mm" (field 1045);
  // each at most 14 bytes.
  std::array<std::string, 9> classPercentText;
  std::string lambdaIjText;
  float permeableSum = 0;
};

extern SharedCompositionRecord SharedComposition;
