// Our window layer, on the main window: dialog units, change notifications
// for the program's own writes, the report of failures that escape a
// handler, and text limits.
#include <QFontMetrics>
#include <QtTest>

#include "base/exception.h"
#include "res/resource_ids.h"
#include "tests/ui/main_window_test_case.h"

using namespace uitest;

class FrameworkTest : public MainWindowTestCase {
  Q_OBJECT

 private slots:
  void dialogUnitsFollowTheTemplateFont() {
    CMainCalcDlg& d = m_session->Dialog();
    const QFontMetrics metrics(d.font());
    const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    QCOMPARE(d.MapDialogRect(4, 8, 400, 800), QRect(baseX, baseY, 100 * baseX, 100 * baseY));
    // A field keeps its template place in those units, in the client area.
    QCOMPARE(d.GetDlgItem(IDC_PARTICLE_DENSITY)->geometry().translated(-d.ClientRect().topLeft()),
             d.MapDialogRect(52, 25, 48, 13));
  }

  void programWritesNotifyEvenWhenUnchanged() {
    CMainCalcDlg& d = m_session->Dialog();
    d.SetDlgItemText(IDC_EPSILON, "30");
    QCOMPARE(Text(d, IDC_DELTA), QString("70"));
    Field(d, IDC_DELTA)->setText("5");  // typed over, without a notification of ε%
    d.SetDlgItemText(IDC_EPSILON, "30");  // the same text again still notifies
    QCOMPARE(Text(d, IDC_DELTA), QString("70"));
  }

  void textIsReadWithinItsByteLimit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("read");
    QTest::newRow("ascii") << "12345678901234567" << 14 << "12345678901234";
    QTest::newRow("chinese never split") << "土壤土壤土壤土壤" << 15 << "土壤土壤土壤土";
    QTest::newRow("mixed") << "2.65土壤" << 6 << "2.65土";
    QTest::newRow("whole") << "52.8302%" << 255 << "52.8302%";
  }
  void textIsReadWithinItsByteLimit() {
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, read);
    CMainCalcDlg& d = m_session->Dialog();
    Field(d, IDC_POROSITY)->setText(text);
    QCOMPARE(QString::fromStdString(d.GetDlgItemText(IDC_POROSITY, static_cast<std::size_t>(limit))), read);
  }

  void failuresEscapingAHandlerAreReported_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("database failure") << 0 << "无法写入工作簿 实验数据二.xls";
    QTest::newRow("memory") << 1 << "内存不足。";
    QTest::newRow("standard failure") << 2 << "bad thing";
    QTest::newRow("anything else") << 3 << "发生了未知错误。";
  }
  void failuresEscapingAHandlerAreReported() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    CMainCalcDlg& d = m_session->Dialog();
    d.RunGuarded([kind] {
      switch (kind) {
        case 0: throw CDBException("无法写入工作簿 实验数据二.xls");
        case 1: throw std::bad_alloc();
        case 2: throw std::runtime_error("bad thing");
        default: throw 42;
      }
    });
    const auto& messages = m_session->Log().messages;
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(messages[0].text), shown);
    QCOMPARE(messages[0].type & MB_ICONMASK, MB_ICONSTOP);
    // The window goes on.
    Click(d, IDC_CLEAR_POROSITY);
    QVERIFY(d.isVisible());
  }
};

QTEST_MAIN(FrameworkTest)
#include "framework_test.moc"
