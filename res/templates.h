// The window layouts of the program.
#pragma once

#include "framework/dialog_template.h"

namespace res {

const DialogTemplate& AboutTemplate();       // 100
const DialogTemplate& MainWindowTemplate();  // 102
const DialogTemplate& FormulaNotesTemplate();     // 169
const DialogTemplate& PoreWaterTemplate();        // 170
const DialogTemplate& ReferenceChartTemplate();   // 178
const DialogTemplate& TheoryCurvesTemplate();     // 180

}  // namespace res
