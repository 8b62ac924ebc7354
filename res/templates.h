// The window layouts of the program.
#pragma once

#include "framework/dialog_template.h"

namespace res {

const DialogTemplate& AboutTemplate();
const DialogTemplate& MainWindowTemplate();
const DialogTemplate& FormulaNotesTemplate();
const DialogTemplate& PoreWaterTemplate();
const DialogTemplate& ReferenceChartTemplate();
const DialogTemplate& TheoryCurvesTemplate();

}  // namespace res
