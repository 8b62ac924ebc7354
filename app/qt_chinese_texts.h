// Qt's own texts in the language the program speaks: the file dialogs, the
// standard buttons, "already exists… replace it?", an edit field's menu.
#pragma once

class QCoreApplication;

// Installs Qt's Simplified Chinese translation into the application, the
// program's one language whatever the locale says. False when the
// translation is not installed; Qt's texts then stay English and nothing
// else changes.
bool InstallQtChineseTexts(QCoreApplication& application);
