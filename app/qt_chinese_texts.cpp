#include "app/qt_chinese_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtChineseTexts(QCoreApplication& application) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qt_zh_CN gathers Qt's modules; qtbase_zh_CN alone holds the widgets' texts.
  for (const char* catalog : {"qt_zh_CN", "qtbase_zh_CN"}) {
    auto* translator = new QTranslator(&application);  // lives as long as the application
    if (translator->load(QString::fromLatin1(catalog), folder) && QCoreApplication::installTranslator(translator)) {
      return true;
    }
    delete translator;
  }
  return false;
}
