// The names a screen reader says for a window's controls, read from the
// window's template the way a person reads the window: a field is named by
// the group around it, the text beside it (left on its row, or the column
// heading above it), its place in the row's formula and the unit after it;
// a button by its group and caption, and by its row's text where its caption
// repeats in the group.
#pragma once

#include <string>
#include <vector>

#include "framework/dialog_template.h"

// One name per control of the template, in template order: fields, buttons
// and pictures that show a text; empty for the rest, which Qt names from
// their own text.
std::vector<std::string> ControlNames(const DialogTemplate& dialog);
