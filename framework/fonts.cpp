#include "framework/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

void InstallFontSubstitutes() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // 宋体 is a Song face; System is the platform's plain sans face.
  QFont::insertSubstitutions(QStringLiteral("宋体"),
                             {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                              QStringLiteral("WenQuanYi Micro Hei")});
  QFont::insertSubstitutions(QStringLiteral("System"),
                             {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("AR PL UMing CN")});
}

QFont TemplateFont(const QString& face, int pointSize) {
  InstallFontSubstitutes();
  QFont font(face);
  // A face that is not installed is asked for by its substitutes: Qt would
  // choose the first of them all the same, but only after asking the
  // platform for the missing face and its fallbacks, which costs more than
  // the window's first frame.
  if (!QFontDatabase::hasFamily(face)) font.setFamilies(QFont::substitutes(face));
  font.setPointSize(pointSize);
  return font;
}
