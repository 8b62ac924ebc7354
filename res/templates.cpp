#include "res/templates.h"

#include <utility>

#include "res/theory_curves_ids.h"

const DialogTemplate* FindDialogTemplate(int id) {
  static const std::pair<int, const DialogTemplate& (*)()> kTemplates[] = {
      {100, &res::AboutTemplate},
      {102, &res::MainWindowTemplate},
      {169, &res::FormulaNotesTemplate},
      {170, &res::PoreWaterTemplate},
      {178, &res::ReferenceChartTemplate},
      {IDD_THEORY_CURVES, &res::TheoryCurvesTemplate},
  };
  for (const auto& [templateId, get] : kTemplates) {
    if (templateId == id) return &get();
  }
  return nullptr;
}
