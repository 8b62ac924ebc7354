// The 样品信息 window through its real widgets: what it opens on, the order
// Tab walks, Enter and Escape, and a fault that keeps the window open with
// every field as typed.
#include <QtTest>

#include "res/resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "ui/sample_details_dlg.h"

using namespace uitest;

namespace {

// Sampled from 0 to 10 cm with a valid date, so a test that changes one field knows what it is
// checked against: a bottom of 20 still fits, a top of 30 does not.
const calc::SampleDetails kA3{"A-3", "0", "10", "2026-03-05", "王工", "雨后", "", ""};

// Every field's text, in the window's order.
QStringList FieldTexts(CDialog& dialog) {
  QStringList texts;
  // The expected lists in the tests are compared by position, so this order and theirs must change
  // together.
  for (int id : {IDC_DETAILS_NAME, IDC_DETAILS_TOP_DEPTH, IDC_DETAILS_BOTTOM_DEPTH, IDC_DETAILS_SAMPLING_DATE,
                 IDC_DETAILS_OPERATOR, IDC_DETAILS_REMARK}) {
    texts << Text(dialog, id);
  }
  return texts;
}

// The key goes to whichever widget holds the focus, so the dialog must be shown and active first;
// with no focus widget there is nothing to receive it. Pending events are then run so that the
// caller's checks see their effects.
void PressKey(CDialog& dialog, Qt::Key key) {
  QTest::keyClick(dialog.focusWidget(), key);
  QApplication::processEvents();
}

}  // namespace

class SampleDetailsTest : public QObject {
  Q_OBJECT

 private slots:
  void opensOnTheDetailsAndTodayWhenNoDateIsGiven() {
    CSampleDetailsDlg given(kA3, "2026-12-21");
    QVERIFY(ShowActive(given));
    QCOMPARE(FieldTexts(given), QStringList({"A-3", "0", "10", "2026-03-05", "王工", "雨后"}));

    // Only the date falls back to the day passed in; the other empty details stay empty.
    CSampleDetailsDlg fresh({}, "2026-12-21");
    QVERIFY(ShowActive(fresh));
    QCOMPARE(FieldTexts(fresh), QStringList({"", "", "", "2026-12-21", "", ""}));
  }

  void tabWalksTheFieldsThenTheButtons() {
    CSampleDetailsDlg dialog({}, "2026-12-21");
    QVERIFY(ShowActive(dialog));
    // The name comes again at the end: Tab from the cancel button wraps round to the first field.
    const QList<int> order = {IDC_DETAILS_NAME,          IDC_DETAILS_TOP_DEPTH, IDC_DETAILS_BOTTOM_DEPTH,
                              IDC_DETAILS_SAMPLING_DATE, IDC_DETAILS_OPERATOR,  IDC_DETAILS_REMARK,
                              IDOK,                      IDCANCEL,              IDC_DETAILS_NAME};
    // The loop starts at the second entry, so the opening focus is checked here, before any Tab.
    QCOMPARE(FocusedId(dialog), order.front());
    for (qsizetype i = 1; i < order.size(); ++i) {
      PressKey(dialog, Qt::Key_Tab);
      QCOMPARE(FocusedId(dialog), order[i]);
    }
  }

  void enterAcceptsTheCheckedDetailsAndEscapeKeepsTheOldOnes() {
    CSampleDetailsDlg accepted(kA3, "2026-12-21");
    QVERIFY(ShowActive(accepted));
    // Details() gives the checked form, not the typed one: the blanks around the name go, and
    // 2026/4/1 becomes 2026-04-01.
    TypeInto(accepted, IDC_DETAILS_NAME, " B-7 ");
    TypeInto(accepted, IDC_DETAILS_BOTTOM_DEPTH, "20");
    TypeInto(accepted, IDC_DETAILS_SAMPLING_DATE, "2026/4/1");
    PressKey(accepted, Qt::Key_Return);
    QCOMPARE(accepted.result(), IDOK);
    QVERIFY(!accepted.isVisible());
    QCOMPARE(accepted.Details().name, "B-7");
    QCOMPARE(accepted.Details().bottomDepth, "20");
    QCOMPARE(accepted.Details().samplingDate, "2026-04-01");
    // A field nobody typed into comes through acceptance unchanged.
    QCOMPARE(accepted.Details().operatorName, "王工");

    CSampleDetailsDlg cancelled(kA3, "2026-12-21");
    QVERIFY(ShowActive(cancelled));
    TypeInto(cancelled, IDC_DETAILS_NAME, "C-1");
    PressKey(cancelled, Qt::Key_Escape);
    QVERIFY(!cancelled.isVisible());
    QCOMPARE(cancelled.Details().name, "A-3");
  }

  void aFaultIsNamedAndItsFieldTakesTheFocus_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Each row spoils one field of an otherwise valid sample, so one message is expected; the
    // second sets a top of 30 against the untouched bottom of 10.
    QTest::newRow("a depth that is no number") << IDC_DETAILS_TOP_DEPTH << "abc" << "上界深度不是数字：abc";
    QTest::newRow("the top below the bottom")
        << IDC_DETAILS_TOP_DEPTH << "30" << "上界深度 30 cm 在下界深度 10 cm 之下：上界应浅于下界";
    QTest::newRow("an impossible date")
        << IDC_DETAILS_SAMPLING_DATE << "2026-02-30" << "采样日期不是有效的日期：2026-02-30";
  }
  void aFaultIsNamedAndItsFieldTakesTheFocus() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    MessageLog log;
    CSampleDetailsDlg dialog(kA3, "2026-12-21");
    QVERIFY(ShowActive(dialog));
    // A valid edit beside the faulty one, to tell the two states apart afterwards: the field must
    // still show 复测 while Details() keeps 雨后.
    TypeInto(dialog, IDC_DETAILS_REMARK, "复测");
    TypeInto(dialog, field, typed);
    PressKey(dialog, Qt::Key_Return);

    // Comparing the whole list also fails on a second message or on none.
    QCOMPARE(log.Texts(), std::vector<std::string>({message.toStdString()}));
    QVERIFY(dialog.isVisible());
    QCOMPARE(FocusedId(dialog), field);
    QCOMPARE(Text(dialog, field), typed);
    QCOMPARE(Text(dialog, IDC_DETAILS_REMARK), "复测");
    // A refused Enter stores nothing, not even the fields that were valid.
    QCOMPARE(dialog.Details().name, "A-3");
    QCOMPARE(dialog.Details().remark, "雨后");
  }
};

QTEST_MAIN(SampleDetailsTest)
#include "sample_details_test.moc"
