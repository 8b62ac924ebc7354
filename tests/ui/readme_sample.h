// The README's worked example, every text as the main window shows it after
// the whole chain: the one sample the report and 理论曲线 tests draw.
#pragma once

#include "calc/chart_data.h"

inline calc::SampleTexts ReadmeSampleTexts() {
  calc::SampleTexts t;
  t.particleDensity = "2.65";
  t.bulkDensity = "1.25";
  t.classPercents = {"0", "5", "10", "20", "20", "20", "10", "10", "5"};
  t.porosity = "52.8302%";
  t.epsilon = "26";
  t.delta = "74";
  t.beta = "90";
  t.gamma = "10";
  t.coefficientA = "0.6054";
  t.kmax = "61.1120";
  t.permeableShare = "86.4482";
  t.compositionSum = "0.0000989";
  t.permeability = "7.0119";
  return t;
}
