#include "res/templates.h"

#include <utility>

const DialogTemplate* FindDialogTemplate(int id) {
  static const std::pair<int, const DialogTemplate& (*)()> kTemplates[] = {
      {100, &res::AboutTemplate},
      {102, &res::MainWindowTemplate},
      {169, &res::FormulaNotesTemplate},
      {170, &res::PoreWaterTemplate},
      {178, &res::ReferenceChartTemplate},
  };
  for (const auto& [templateId, get] : kTemplates) {
    if (templateId == id) return &get();
  }
  return nullptr;
}
