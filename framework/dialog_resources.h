// Where a window finds its layout and its pictures. The program's resources
// lie above the window layer, so each window hands in those it is built
// from, as the platform's windows name the module that holds theirs.
#pragma once

#include <QIcon>
#include <QImage>

#include "framework/dialog_template.h"

struct DialogResources {
  // nullptr when there is no template of that number.
  const DialogTemplate* (*findTemplate)(int id);
  // A null image when there is no picture of that number.
  QImage (*loadBitmap)(int id);
  QIcon (*loadIcon)(int id);
};
