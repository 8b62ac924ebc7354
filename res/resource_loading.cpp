#include <QtGlobal>

#include "res/resources.h"

#include "res/templates.h"

// Resources compiled into a static library must be registered by hand.
static void RegisterPictures() { Q_INIT_RESOURCE(pictures); }

namespace {

void EnsureRegistered() {
  static const bool registered = (RegisterPictures(), true);
  (void)registered;
}

}  // namespace

QString BitmapResourcePath(int id) { return QStringLiteral(":/bitmaps/%1.png").arg(id); }

QImage LoadBitmapResource(int id) {
  EnsureRegistered();
  return QImage(BitmapResourcePath(id));
}

QIcon LoadIconResource(int /*id*/) {
  EnsureRegistered();
  // The program has one icon; its sizes lie side by side in the resources.
  QIcon icon;
  for (int size : {16, 32, 48, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/quorvel-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

const DialogResources& ProgramResources() {
  static const DialogResources resources = {&FindDialogTemplate, &LoadBitmapResource, &LoadIconResource};
  return resources;
}
