// The template fonts of the windows are those of the platform the program
// was designed for; here they map onto the CJK fonts the set-up installs.
#pragma once

#include <QFont>
#include <QString>

// Registers the substitutes once; later calls do nothing.
void InstallFontSubstitutes();

// A window's template font: its face at its size, through the substitutes
// when the face is not installed.
QFont TemplateFont(const QString& face, int pointSize);
