// The window layouts of the program.
#pragma once

#include "framework/dialog_template.h"

// The program's templates, looked up by number; nullptr when unknown.
const DialogTemplate* FindDialogTemplate(int id);

namespace res {

const DialogTemplate& AboutTemplate();
const DialogTemplate& MainWindowTemplate();
const DialogTemplate& FormulaNotesTemplate();
const DialogTemplate& PoreWaterTemplate();
const DialogTemplate& ReferenceChartTemplate();
const DialogTemplate& TheoryCurvesTemplate();
const DialogTemplate& SampleDetailsTemplate();
const DialogTemplate& UncertaintyTemplate();

}  // namespace res
