#include <QFile>
#include <QtGlobal>

#include "res/resources.h"

#include "res/sized_files_icon.h"
#include "res/templates.h"

// Resources compiled into a static library must be registered by hand.
static void RegisterPictures() {
  Q_INIT_RESOURCE(pictures);
  Q_INIT_RESOURCE(guide);
}

namespace {

void EnsureRegistered() {
  static const bool registered = (RegisterPictures(), true);
  (void)registered;
}

}  // namespace

QString UserGuideFolder() {
  EnsureRegistered();
  return QStringLiteral(":/guide");
}

QString LoadUserGuide() {
  QFile file(UserGuideFolder() + QStringLiteral("/user-guide.md"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QString BitmapResourcePath(int id) { return QStringLiteral(":/bitmaps/%1.png").arg(id); }

QImage LoadBitmapResource(int id) {
  EnsureRegistered();
  return QImage(BitmapResourcePath(id));
}

QIcon LoadIconResource(int /*id*/) {
  EnsureRegistered();
  // The program has one icon; its sizes lie side by side in the resources.
  QList<SizedIconFile> files;
  for (int size : {16, 32, 48, 128, 256}) files.append({size, QStringLiteral(":/icons/quorvel-%1.png").arg(size)});
  return SizedFilesIcon(files);
}

const DialogResources& ProgramResources() {
  static const DialogResources resources = {&FindDialogTemplate, &LoadBitmapResource, &LoadIconResource};
  return resources;
}
