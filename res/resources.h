// The program's resources: window layouts, pictures, icon and texts, by
// number.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <string>

#include "framework/dialog_resources.h"

// What the program's windows are built from: its templates and pictures.
const DialogResources& ProgramResources();

// The path of a bitmap resource inside the compiled resources.
QString BitmapResourcePath(int id);
// A bitmap resource; a null image when there is none of that number.
QImage LoadBitmapResource(int id);
// The icon of that number with all its sizes.
QIcon LoadIconResource(int id);
// The user guide, the README's 使用说明, as Markdown; the folder its
// picture paths are relative to.
QString LoadUserGuide();
QString UserGuideFolder();
// A string resource; empty when there is none of that number.
std::string LoadStringResource(int id);
