// Qt's own texts after the program's start-up function: the edit fields'
// menu, the standard buttons and the file dialogs speak Chinese under an
// English locale too.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>
#include <memory>

#include "app/qt_chinese_texts.h"

namespace {

QStringList ActionTexts(QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    // Without the shortcut that follows a tab.
    if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
  }
  return texts;
}

}  // namespace

class QtChineseTextsTest : public QObject {
  Q_OBJECT

 private slots:
  // Run first: before the start-up function the same texts are English, so
  // the rows below see the translation and not a default.
  void englishBeforeStartUp() {
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
    QVERIFY(InstallQtChineseTexts(*QCoreApplication::instance()));
    QVERIFY(!QCoreApplication::instance()->findChildren<QTranslator*>().isEmpty());
  }

  void qtsTextsReadChinese_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("edit menu: undo") << "QLineEdit" << "&Undo" << "撤消(&U)";
    QTest::newRow("edit menu: copy") << "QLineEdit" << "&Copy" << "复制(&C)";
    QTest::newRow("edit menu: paste") << "QLineEdit" << "&Paste" << "粘贴(&P)";
    QTest::newRow("button: cancel") << "QPlatformTheme" << "Cancel" << "取消";
    QTest::newRow("file dialog: look in") << "QFileDialog" << "Look in:" << "查找范围：";
    QTest::newRow("file dialog: replace")
        << "QFileDialog" << "%1 already exists.\nDo you want to replace it?" << "%1 已存在。\n您想要替换它吗？";
  }
  void qtsTextsReadChinese() {
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, chinese);
    QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source)), chinese);
  }

  // The widgets themselves show the translated texts.
  void widgetsShowChinese() {
    QLineEdit edit;
    edit.setText(QStringLiteral("2.65"));
    edit.selectAll();
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList actions = ActionTexts(*menu);
    for (const char* text : {"撤消(&U)", "复制(&C)", "粘贴(&P)"}) {
      QVERIFY2(actions.contains(QString::fromUtf8(text)), qPrintable(actions.join('|')));
    }

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QCOMPARE(dialog.labelText(QFileDialog::LookIn), QStringLiteral("查找范围："));
    QCOMPARE(dialog.labelText(QFileDialog::Reject), QStringLiteral("取消"));
    bool saveShown = false;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
      saveShown = saveShown || button->text() == QStringLiteral("保存(&S)");
    }
    QVERIFY(saveShown);
  }
};

QTEST_MAIN(QtChineseTextsTest)
#include "qt_chinese_texts_test.moc"
