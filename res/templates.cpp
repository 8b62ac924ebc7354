#include "res/templates.h"

#include <utility>

#include "res/resource_ids.h"

const DialogTemplate* FindDialogTemplate(int id) {
  static const std::pair<int, const DialogTemplate& (*)()> kTemplates[] = {
      {IDD_ABOUTBOX, &res::AboutTemplate},
      {IDD_MAIN_CALC, &res::MainWindowTemplate},
      {IDD_FORMULA_NOTES, &res::FormulaNotesTemplate},
      {IDD_PORE_WATER, &res::PoreWaterTemplate},
      {IDD_REFERENCE_CHART, &res::ReferenceChartTemplate},
      {IDD_THEORY_CURVES, &res::TheoryCurvesTemplate},
      {IDD_SAMPLE_DETAILS, &res::SampleDetailsTemplate},
      {IDD_UNCERTAINTY, &res::UncertaintyTemplate},
  };
  for (const auto& [templateId, get] : kTemplates) {
    if (templateId == id) return &get();
  }
  return nullptr;
}
