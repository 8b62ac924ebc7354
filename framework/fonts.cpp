#include "framework/fonts.h"

#include <QFont>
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
