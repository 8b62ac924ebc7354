// Templates 169 and 178, the two scrolled picture windows.
#include "res/template_builders.h"
#include "res/templates.h"

namespace res {

const DialogTemplate& FormulaNotesTemplate() {
  static const DialogTemplate t{169, "土壤理论公式计算说明", 414, 274, "System", 10,
                                DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, {}};
  return t;
}

const DialogTemplate& ReferenceChartTemplate() {
  static const DialogTemplate t{178, "对话", 430, 270, "System", 10,
                                DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, {}};
  return t;
}

}  // namespace res
