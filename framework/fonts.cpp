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
  // A face that is not installed is asked for by its substitutes, in their
  // order: Qt comes to the same face and the same fallbacks for missing
  // glyphs that way, but asked for the missing face it first has fontconfig
  // search every installed font for it, once for each script drawn.
  const QStringList substitutes = QFont::substitutes(face);
  if (!substitutes.isEmpty() && !QFontDatabase::hasFamily(face)) font.setFamilies(substitutes);
  font.setPointSize(pointSize);
  return font;
}
