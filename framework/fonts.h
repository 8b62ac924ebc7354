// The template fonts of the windows are those of the platform the program
// was designed for; here they map onto the CJK fonts the set-up installs.
#pragma once

// Registers the substitutes once; later calls do nothing.
void InstallFontSubstitutes();
