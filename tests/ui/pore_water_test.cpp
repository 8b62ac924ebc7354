// The pore-type and soil-water-type window through its real widgets: the
// prefill from the main window, the calculator rows and their chains, the
// clear buttons, the focus order, the ways the window ends, and its layout.
#include <QGroupBox>
#include <QLabel>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <map>

#include "res/resource_ids.h"
#include "tests/ui/main_window_test_case.h"
#include "ui/main_calc_dlg.h"
#include "ui/pore_water_dlg.h"
#include "ui/shared_composition.h"

using namespace uitest;

namespace {

using FieldTexts = std::map<int, QString>;
using Typing = QList<QPair<int, QString>>;

// The order Tab walks, from 退出, which has the focus at opening.
const QList<int> kFocusOrder = {
    IDCANCEL,
    IDC_AIR_SHARE,
    IDC_AIR_PERCENT_SHARE, IDC_AIR_PERCENT_LAMBDA_IJ, IDC_AIR_PERCENT, IDC_CALC_AIR_PERCENT,
    IDC_CLEAR_AIR_SHARE, IDC_CLEAR_AIR_PERCENT,
    IDC_GRAVITY_WATER_CAPACITY, IDC_GRAVITY_WATER_PERCENT, IDC_GRAVITY_WATER, IDC_CALC_GRAVITY_WATER,
    IDC_CLEAR_GRAVITY_WATER,
    IDC_CAPILLARY_SHARE_COARSER_CLASS, IDC_CAPILLARY_SHARE_FINER_CLASS, IDC_CAPILLARY_SHARE,
    IDC_CALC_CAPILLARY_SHARE, IDC_CLEAR_CAPILLARY_SHARE,
    IDC_CAPILLARY_PERCENT_SHARE, IDC_CAPILLARY_PERCENT_LAMBDA_IJ, IDC_CAPILLARY_PERCENT,
    IDC_CALC_CAPILLARY_PERCENT, IDC_CLEAR_CAPILLARY_PERCENT,
    IDC_CAPILLARY_WATER_CAPACITY, IDC_CAPILLARY_WATER_PERCENT, IDC_CAPILLARY_WATER,
    IDC_CALC_CAPILLARY_WATER, IDC_CLEAR_CAPILLARY_WATER,
    IDC_CALC_INEFFECTIVE_SHARE, IDC_CALC_INEFFECTIVE_PERCENT, IDC_CALC_INEFFECTIVE_WATER,
    IDC_INEFFECTIVE_SHARE_COARSER_CLASS, IDC_INEFFECTIVE_SHARE_FINER_CLASS, IDC_INEFFECTIVE_SHARE,
    IDC_INEFFECTIVE_PERCENT_SHARE, IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ, IDC_INEFFECTIVE_PERCENT,
    IDC_INEFFECTIVE_WATER_CAPACITY, IDC_INEFFECTIVE_WATER_PERCENT, IDC_INEFFECTIVE_WATER,
    IDC_CLEAR_INEFFECTIVE_SHARE, IDC_CLEAR_INEFFECTIVE_PERCENT, IDC_CLEAR_INEFFECTIVE_WATER};

// The text of every field of the window, by id.
FieldTexts AllFields(CDialog& dialog) {
  // The ids come from the dialog template, so a field added there is covered without touching the
  // tests. The map sorts by id, which gives two snapshots of one window the same order when
  // Lines() compares them.
  FieldTexts texts;
  for (const ControlTemplate& control : dialog.Template().controls) {
    if (control.kind == ControlKind::Edit) texts[control.id] = Text(dialog, control.id);
  }
  return texts;
}

// What the window shows right after opening on the given record.
FieldTexts PrefilledFields(CDialog& dialog, const QString& sum, const QString& lambdaIj,
                           const QStringList& classTexts5To8) {
  // AllFields supplies the set of ids and the texts are then blanked, so a field not assigned
  // below is expected to be empty. An id assigned below that is not an edit control would add an
  // entry to the map and fail the comparison.
  FieldTexts texts = AllFields(dialog);
  for (auto& [id, text] : texts) text.clear();
  // The sum appears twice, once as the air share and again as the operand of the air-percentage
  // row.
  texts[IDC_AIR_SHARE] = texts[IDC_AIR_PERCENT_SHARE] = sum;
  texts[IDC_AIR_PERCENT_LAMBDA_IJ] = texts[IDC_CAPILLARY_PERCENT_LAMBDA_IJ] =
      texts[IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ] = lambdaIj;
  // The list must hold four texts, as no length is checked here. The first two feed the capillary
  // share row and the last two the ineffective share row.
  texts[IDC_CAPILLARY_SHARE_COARSER_CLASS] = classTexts5To8[0];
  texts[IDC_CAPILLARY_SHARE_FINER_CLASS] = classTexts5To8[1];
  texts[IDC_INEFFECTIVE_SHARE_COARSER_CLASS] = classTexts5To8[2];
  texts[IDC_INEFFECTIVE_SHARE_FINER_CLASS] = classTexts5To8[3];
  return texts;
}

// The C library's text for a value that is not finite.
QString PrintfText(double value) {
  char buffer[32];
  // The expected text goes through the same kind of formatting as a finite result, so the spelling
  // and sign of an infinity or NaN follow the C library in use instead of being fixed in the
  // tests.
  std::snprintf(buffer, sizeof buffer, "%0.6f", value);
  return QString::fromLatin1(buffer);
}

// The cast is unchecked, so it may be used only on a modal window that really is a CDialog, as
// those opened by DoModal in these tests are.
CDialog& AsDialog(QWidget* modal) { return *static_cast<CDialog*>(modal); }

// Field texts as "id=text" lines, so that a failure shows the difference.
QStringList Lines(const FieldTexts& texts) {
  QStringList lines;
  for (const auto& [id, text] : texts) lines << QString("%1=%2").arg(id).arg(text);
  return lines;
}

}  // namespace

// The prefill reads what the main window left in SharedComposition.
class PoreWaterPrefillTest : public MainWindowTestCase {
  Q_OBJECT

 private slots:
  void afterStartUp() {
    CPoreWaterDlg pore;
    QVERIFY(ShowActive(pore));
    // A freshly started main window leaves "0" as the text of the four classes, while lambdaIj
    // stays empty. A default-constructed record differs: it gives empty class texts, as the later
    // test classes expect.
    QCOMPARE(Lines(AllFields(pore)), Lines(PrefilledFields(pore, "0.000000", "", {"0", "0", "0", "0"})));
    QCOMPARE(FocusedId(pore), IDCANCEL);
  }

  void afterCompositionSum() {
    CMainCalcDlg& d = m_session->Dialog();
    const int ids[] = {IDC_PERCENT_OVER_1_0,      IDC_PERCENT_1_0_TO_0_5,     IDC_PERCENT_0_5_TO_0_25,
                       IDC_PERCENT_0_25_TO_0_10,  IDC_PERCENT_0_10_TO_0_05,   IDC_PERCENT_0_05_TO_0_01,
                       IDC_PERCENT_0_01_TO_0_003, IDC_PERCENT_0_003_TO_0_001, IDC_PERCENT_UNDER_0_001};
    // The first five values add up to the permeable sum, 0 + 5 + 10 + 20 + 20 = 55. The last four,
    // 20, 10, 10 and 5, are the class texts that the share rows should open with.
    const QStringList percents = {"0", "5", "10", "20", "20", "20", "10", "10", "5"};
    for (int i = 0; i < 9; ++i) TypeInto(d, ids[i], percents[i]);
    TypeInto(d, IDC_PERMEABLE_SHARE, "60");
    // The sum must be calculated before the second window opens, because the prefill takes its
    // values from the record and not from the main window's fields.
    Click(d, IDC_CALC_COMPOSITION_SUM);
    QCOMPARE(SharedComposition.permeableSum, 55.0f);

    CPoreWaterDlg pore;
    QVERIFY(ShowActive(pore));
    // The sum arrives as a number printed with six decimals, while "60" and the class percentages
    // arrive as the text that was typed.
    QCOMPARE(Lines(AllFields(pore)), Lines(PrefilledFields(pore, "55.000000", "60", {"20", "10", "10", "5"})));
  }
};

// One open window, prefilled from an empty record: the air share and the
// share of the air-percentage row hold 0.000000, every other field is empty.
class PoreWaterRowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The record is global and outlives each test, so it is emptied before the window is built and
    // shown. Values left by an earlier test would otherwise turn up in the prefill.
    SharedComposition = {};
    m_dialog = std::make_unique<CPoreWaterDlg>();
    QVERIFY(ShowActive(*m_dialog));
  }
  // Destroying the window here keeps two from existing at once: the assignment in init() builds
  // the new one before it would release an old one.
  void cleanup() { m_dialog.reset(); }

  void calculate_data() {
    QTest::addColumn<Typing>("typing");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QList<int>>("written");  // result field, then the next row's operand
    volatile double zero = 0.0;               // keeps the compiler from folding the NaN

    // Here 12.5 + 7.25 = 19.75, and the same text must land in the result field and in the share
    // operand of the percentage row.
    QTest::newRow("capillary share")
        << Typing{{IDC_CAPILLARY_SHARE_COARSER_CLASS, "12.5"}, {IDC_CAPILLARY_SHARE_FINER_CLASS, "7.25"}}
        << IDC_CALC_CAPILLARY_SHARE << "19.750000" << QList<int>{IDC_CAPILLARY_SHARE, IDC_CAPILLARY_PERCENT_SHARE};
    // A percentage row divides and scales by a hundred: 19.75 / 40 * 100 = 49.375.
    QTest::newRow("capillary percentage")
        << Typing{{IDC_CAPILLARY_PERCENT_SHARE, "19.750000"}, {IDC_CAPILLARY_PERCENT_LAMBDA_IJ, "40"}}
        << IDC_CALC_CAPILLARY_PERCENT << "49.375000"
        << QList<int>{IDC_CAPILLARY_PERCENT, IDC_CAPILLARY_WATER_PERCENT};
    // The water row ends the chain, so its result goes into one field only. The percentage is
    // multiplied as it stands: 45 * 49.375 = 2221.875, with no division by 100.
    QTest::newRow("capillary water")
        << Typing{{IDC_CAPILLARY_WATER_CAPACITY, "45"}, {IDC_CAPILLARY_WATER_PERCENT, "49.375000"}}
        << IDC_CALC_CAPILLARY_WATER << "2221.875000" << QList<int>{IDC_CAPILLARY_WATER};
    // In exact arithmetic 33.3 / 45 * 100 is 74. Rounded to single precision, 33.3 becomes about
    // 33.2999992, and carrying on in double precision gives 73.999998. Reading the operand as a
    // double would print 74.000000 and fail this row.
    QTest::newRow("air percentage, first operand single")
        << Typing{{IDC_AIR_PERCENT_SHARE, "33.3"}, {IDC_AIR_PERCENT_LAMBDA_IJ, "45"}}
        << IDC_CALC_AIR_PERCENT << "73.999998" << QList<int>{IDC_AIR_PERCENT, IDC_GRAVITY_WATER_PERCENT};
    QTest::newRow("gravity water, percentage as shown")
        << Typing{{IDC_GRAVITY_WATER_CAPACITY, "45"}, {IDC_GRAVITY_WATER_PERCENT, "40"}}
        << IDC_CALC_GRAVITY_WATER << "1800.000000" << QList<int>{IDC_GRAVITY_WATER};
    // An empty operand counts as zero. The nearest single-precision value to 1234.5678 is about
    // 1234.567749, so the digits show that the first operand is rounded even when nothing is added
    // to it.
    QTest::newRow("capillary share, empty second operand")
        << Typing{{IDC_CAPILLARY_SHARE_COARSER_CLASS, "1234.5678"}}
        << IDC_CALC_CAPILLARY_SHARE << "1234.567749" << QList<int>{IDC_CAPILLARY_SHARE, IDC_CAPILLARY_PERCENT_SHARE};
    QTest::newRow("ineffective share, negative")
        << Typing{{IDC_INEFFECTIVE_SHARE_COARSER_CLASS, "-5"}, {IDC_INEFFECTIVE_SHARE_FINER_CLASS, "2"}}
        << IDC_CALC_INEFFECTIVE_SHARE << "-3.000000"
        << QList<int>{IDC_INEFFECTIVE_SHARE, IDC_INEFFECTIVE_PERCENT_SHARE};
    // Text without a leading number counts as zero, so the sum is 0 + 7 and no error is raised.
    QTest::newRow("ineffective share, text that is no number")
        << Typing{{IDC_INEFFECTIVE_SHARE_COARSER_CLASS, "abc"}, {IDC_INEFFECTIVE_SHARE_FINER_CLASS, "7"}}
        << IDC_CALC_INEFFECTIVE_SHARE << "7.000000"
        << QList<int>{IDC_INEFFECTIVE_SHARE, IDC_INEFFECTIVE_PERCENT_SHARE};
    // Sixteen digits are typed and the first fourteen are used. They come back exactly, which also
    // shows that the second operand is kept in double precision: a single has too few digits to
    // hold 12345678901234.
    QTest::newRow("ineffective share, operand read as 14 bytes")
        << Typing{{IDC_INEFFECTIVE_SHARE_FINER_CLASS, "1234567890123456"}}
        << IDC_CALC_INEFFECTIVE_SHARE << "12345678901234.000000"
        << QList<int>{IDC_INEFFECTIVE_SHARE, IDC_INEFFECTIVE_PERCENT_SHARE};
    QTest::newRow("ineffective percentage")
        << Typing{{IDC_INEFFECTIVE_PERCENT_SHARE, "15"}, {IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ, "60"}}
        << IDC_CALC_INEFFECTIVE_PERCENT << "25.000000"
        << QList<int>{IDC_INEFFECTIVE_PERCENT, IDC_INEFFECTIVE_WATER_PERCENT};
    // Division by zero is not intercepted: the infinity is printed and handed on to the water row
    // like any other result. Dividing by the volatile zero at run time yields the matching text.
    QTest::newRow("ineffective percentage, zero divisor")
        << Typing{{IDC_INEFFECTIVE_PERCENT_SHARE, "15"}, {IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ, "0"}}
        << IDC_CALC_INEFFECTIVE_PERCENT << PrintfText(15.0 / zero * 100.0)
        << QList<int>{IDC_INEFFECTIVE_PERCENT, IDC_INEFFECTIVE_WATER_PERCENT};
    // The empty divisor is read as zero, so the negative share gives negative infinity.
    QTest::newRow("ineffective percentage, negative over empty divisor")
        << Typing{{IDC_INEFFECTIVE_PERCENT_SHARE, "-15"}}
        << IDC_CALC_INEFFECTIVE_PERCENT << PrintfText(-15.0 / zero * 100.0)
        << QList<int>{IDC_INEFFECTIVE_PERCENT, IDC_INEFFECTIVE_WATER_PERCENT};
    QTest::newRow("capillary percentage, zero over zero")
        << Typing{{IDC_CAPILLARY_PERCENT_SHARE, "0"}}
        << IDC_CALC_CAPILLARY_PERCENT << PrintfText(zero / zero * 100.0)
        << QList<int>{IDC_CAPILLARY_PERCENT, IDC_CAPILLARY_WATER_PERCENT};
    // Reading stops at the percent sign, which leaves 35.5, and 45 * 35.5 = 1597.5.
    QTest::newRow("ineffective water, percent sign")
        << Typing{{IDC_INEFFECTIVE_WATER_CAPACITY, "45"}, {IDC_INEFFECTIVE_WATER_PERCENT, "35.5%"}}
        << IDC_CALC_INEFFECTIVE_WATER << "1597.500000" << QList<int>{IDC_INEFFECTIVE_WATER};
    // Single precision would turn 123456789 into 123456792, so this row pins both the second
    // operand and the product to double precision.
    QTest::newRow("ineffective water, large result in full")
        << Typing{{IDC_INEFFECTIVE_WATER_CAPACITY, "1"}, {IDC_INEFFECTIVE_WATER_PERCENT, "123456789"}}
        << IDC_CALC_INEFFECTIVE_WATER << "123456789.000000" << QList<int>{IDC_INEFFECTIVE_WATER};
  }
  void calculate() {
    QFETCH(Typing, typing);
    QFETCH(int, button);
    QFETCH(QString, result);
    QFETCH(QList<int>, written);
    CPoreWaterDlg& d = *m_dialog;
    for (const auto& [id, text] : typing) TypeInto(d, id, text);
    // The snapshot is taken after typing and before the click. With only the listed fields
    // replaced, a button that changes any other field, or alters its own operands, fails the
    // comparison.
    FieldTexts expected = AllFields(d);
    for (int id : written) expected[id] = result;
    Click(d, button);
    QCOMPARE(Lines(AllFields(d)), Lines(expected));
  }

  // A group's three buttons pressed in turn carry the chain to the water.
  void capillaryChainFromTheTop() {
    CPoreWaterDlg& d = *m_dialog;
    // The share of the percentage row and the percentage of the water row are not typed. They have
    // to arrive from the button before, so the order of the three clicks matters.
    TypeInto(d, IDC_CAPILLARY_SHARE_COARSER_CLASS, "12.5");
    TypeInto(d, IDC_CAPILLARY_SHARE_FINER_CLASS, "7.25");
    TypeInto(d, IDC_CAPILLARY_PERCENT_LAMBDA_IJ, "40");
    TypeInto(d, IDC_CAPILLARY_WATER_CAPACITY, "45");
    for (int button : {IDC_CALC_CAPILLARY_SHARE, IDC_CALC_CAPILLARY_PERCENT, IDC_CALC_CAPILLARY_WATER}) {
      Click(d, button);
    }
    QCOMPARE(Text(d, IDC_CAPILLARY_PERCENT_SHARE), QString("19.750000"));
    QCOMPARE(Text(d, IDC_CAPILLARY_WATER_PERCENT), QString("49.375000"));
    QCOMPARE(Text(d, IDC_CAPILLARY_WATER), QString("2221.875000"));
  }

  void clear_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<int>>("emptied");
    // Both fields open with the same text, yet clearing the first must leave the operand of the
    // percentage row in place, so that row can still be calculated.
    QTest::newRow("air share, not its copy in the percentage row")
        << IDC_CLEAR_AIR_SHARE << QList<int>{IDC_AIR_SHARE};
    QTest::newRow("air percentage")
        << IDC_CLEAR_AIR_PERCENT << QList<int>{IDC_AIR_PERCENT_SHARE, IDC_AIR_PERCENT_LAMBDA_IJ, IDC_AIR_PERCENT};
    QTest::newRow("gravity water")
        << IDC_CLEAR_GRAVITY_WATER
        << QList<int>{IDC_GRAVITY_WATER_CAPACITY, IDC_GRAVITY_WATER_PERCENT, IDC_GRAVITY_WATER};
    QTest::newRow("capillary share")
        << IDC_CLEAR_CAPILLARY_SHARE
        << QList<int>{IDC_CAPILLARY_SHARE_COARSER_CLASS, IDC_CAPILLARY_SHARE_FINER_CLASS, IDC_CAPILLARY_SHARE};
    QTest::newRow("capillary percentage")
        << IDC_CLEAR_CAPILLARY_PERCENT
        << QList<int>{IDC_CAPILLARY_PERCENT_SHARE, IDC_CAPILLARY_PERCENT_LAMBDA_IJ, IDC_CAPILLARY_PERCENT};
    QTest::newRow("capillary water")
        << IDC_CLEAR_CAPILLARY_WATER
        << QList<int>{IDC_CAPILLARY_WATER_CAPACITY, IDC_CAPILLARY_WATER_PERCENT, IDC_CAPILLARY_WATER};
    QTest::newRow("ineffective share")
        << IDC_CLEAR_INEFFECTIVE_SHARE
        << QList<int>{IDC_INEFFECTIVE_SHARE_COARSER_CLASS, IDC_INEFFECTIVE_SHARE_FINER_CLASS, IDC_INEFFECTIVE_SHARE};
    QTest::newRow("ineffective percentage")
        << IDC_CLEAR_INEFFECTIVE_PERCENT
        << QList<int>{IDC_INEFFECTIVE_PERCENT_SHARE, IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ, IDC_INEFFECTIVE_PERCENT};
    QTest::newRow("ineffective water")
        << IDC_CLEAR_INEFFECTIVE_WATER
        << QList<int>{IDC_INEFFECTIVE_WATER_CAPACITY, IDC_INEFFECTIVE_WATER_PERCENT, IDC_INEFFECTIVE_WATER};
  }
  void clear() {
    QFETCH(int, button);
    QFETCH(QList<int>, emptied);
    CPoreWaterDlg& d = *m_dialog;
    // Each field gets a distinct text made from its id, so none is empty beforehand. A field
    // cleared by mistake, or one not cleared, then shows up by id in the comparison.
    for (const auto& [id, text] : AllFields(d)) Field(d, id)->setText(QString("v%1").arg(id));
    FieldTexts expected = AllFields(d);
    for (int id : emptied) expected[id].clear();
    Click(d, button);
    QCOMPARE(Lines(AllFields(d)), Lines(expected));
  }

  void tabFollowsTheTemplateOrder() {
    CPoreWaterDlg& d = *m_dialog;
    QList<int> visited = {FocusedId(d)};
    // One Tab per entry, on top of the focus at opening, records one stop more than the list
    // holds: 43 entries give 44 stops, the last being 退出 again.
    for (int i = 0; i < kFocusOrder.size(); ++i) {
      QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
      visited.push_back(FocusedId(d));
    }
    QList<int> expected = kFocusOrder;
    expected.push_back(kFocusOrder.front());  // and round again
    QCOMPARE(visited, expected);
  }

  // With no default button, Enter on a focused row button presses it and
  // leaves the window open.
  void enterOnARowButtonPressesIt() {
    CPoreWaterDlg& d = *m_dialog;
    // The other operand stays empty and counts as zero, hence 12.500000. The same key pressed in a
    // field ends the window with IDOK, as the modal tests show.
    TypeInto(d, IDC_CAPILLARY_SHARE_COARSER_CLASS, "12.5");
    ButtonOf(d, IDC_CALC_CAPILLARY_SHARE)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    QCOMPARE(Text(d, IDC_CAPILLARY_SHARE), QString("12.500000"));
    QVERIFY(d.isVisible());
  }

  void layoutFollowsTheTemplate() {
    CPoreWaterDlg& d = *m_dialog;
    QCOMPARE(d.windowTitle(), QString("孔隙类型和土壤水分类型"));
    // MapDialogRect turns dialog units into pixels, so the expected sizes follow the dialog's font
    // instead of being fixed pixel counts.
    QCOMPARE(d.size(), d.MapDialogRect(0, 0, 435, 289).size());
    QCOMPARE(d.font().pointSize(), 10);
    QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(d.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(d.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(ButtonOf(d, IDCANCEL)->text(), QString("退出"));
    QCOMPARE(ButtonOf(d, IDCANCEL)->geometry(), d.MapDialogRect(364, 7, 55, 19));

    QList<QGroupBox*> boxes = d.findChildren<QGroupBox*>();
    // The boxes are sorted from top to bottom so that the titles can be compared in the order seen
    // on screen, whatever order findChildren returns.
    std::sort(boxes.begin(), boxes.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    QStringList groups;
    for (QGroupBox* group : boxes) {
      groups << group->title();
      QCOMPARE(group->x(), d.MapDialogRect(7, 0, 0, 0).x());
      QCOMPARE(group->width(), d.MapDialogRect(0, 0, 421, 0).width());
    }
    QCOMPARE(groups, (QStringList{"空气孔隙与重力水", "毛细孔隙与毛细管水", "无效孔隙与无效水"}));

    const QSize field = d.MapDialogRect(0, 0, 46, 13).size();
    for (QLineEdit* edit : d.findChildren<QLineEdit*>()) QCOMPARE(edit->size(), field);
    // Only the horizontal position and the size of these two rectangles are compared. The zero is
    // a filler, since the vertical position differs from row to row.
    const QRect calc = d.MapDialogRect(355, 0, 28, 14);
    const QRect clear = d.MapDialogRect(390, 0, 28, 14);
    QStringList rowButtons;
    for (QPushButton* button : d.findChildren<QPushButton*>()) {
      // The check stands before the skip below so that it covers 退出 too. A default button would
      // take Enter away from the behaviour tested above.
      QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
      if (button == ButtonOf(d, IDCANCEL)) continue;
      rowButtons << button->text();
      const QRect& expected = button->text() == "计算" ? calc : clear;
      QCOMPARE(button->x(), expected.x());
      QCOMPARE(button->size(), expected.size());
    }
    // There is one more clear button than there are calculations, because the air share is a
    // single field with nothing to compute.
    QCOMPARE(rowButtons.count("计算"), 8);
    QCOMPARE(rowButtons.count("清空"), 9);

    // Every control lies inside the window. Fields, buttons and pictures
    // (at their own pixel size) do not cover one another, and no text of a
    // label runs into any of them or into another label's text.
    QList<QRect> solid;
    QList<QPair<QString, QRect>> texts;
    for (QWidget* child : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QVERIFY2(d.rect().contains(child->geometry()), qPrintable(child->objectName()));
      // Group boxes surround the other controls, so their rectangles would overlap nearly
      // everything and are left out of the overlap checks.
      if (qobject_cast<QGroupBox*>(child) != nullptr) continue;
      auto* label = qobject_cast<QLabel*>(child);
      if (label != nullptr && !label->text().isEmpty()) {
        // The extent of the text is measured instead of using the label's rectangle, which may be
        // wider than its text and reach harmlessly under a neighbour. The text is taken to start
        // at the label's top left corner.
        const QSize drawn(label->fontMetrics().horizontalAdvance(label->text()), label->fontMetrics().height());
        QVERIFY2(drawn.width() <= label->width(), qPrintable(label->text()));
        texts.append({label->text(), QRect(label->pos(), drawn)});
      } else {
        // Labels without text, such as pictures, land here together with fields and buttons and
        // count with their full rectangle.
        solid << child->geometry();
      }
    }
    for (int i = 0; i < solid.size(); ++i) {
      // Two rectangles intersect when they share at least one pixel, so controls that merely touch
      // are accepted. Starting at i + 1 tests each pair once.
      for (int j = i + 1; j < solid.size(); ++j) QVERIFY(!solid[i].intersects(solid[j]));
    }
    for (int i = 0; i < texts.size(); ++i) {
      const auto& [text, drawn] = texts[i];
      const QByteArray where = QString("%1 at %2,%3").arg(text).arg(drawn.x()).arg(drawn.y()).toUtf8();
      for (const QRect& other : solid) QVERIFY2(!drawn.intersects(other), where.constData());
      for (int j = i + 1; j < texts.size(); ++j) QVERIFY2(!drawn.intersects(texts[j].second), where.constData());
    }
  }

 private:
  std::unique_ptr<CPoreWaterDlg> m_dialog;
};

// Modal runs: how the window ends, and that each opening starts afresh.
class PoreWaterModalTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { SharedComposition = {}; }

  void endsBy_data() {
    // The number selects the steps that endsBy() performs inside the open window.
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("enter in a field") << 0 << IDOK;
    QTest::newRow("enter on 退出, focused at opening") << 1 << IDCANCEL;
    QTest::newRow("escape in a field") << 2 << IDCANCEL;
    QTest::newRow("click 退出") << 3 << IDCANCEL;
    QTest::newRow("close box") << 4 << IDCANCEL;
  }
  void endsBy() {
    QFETCH(int, how);
    QFETCH(int, result);
    CPoreWaterDlg dialog;
    // The steps have to be registered before DoModal, which does not return until the window has
    // ended.
    WhenModalOpens([how](QWidget* modal) {
      CDialog& d = AsDialog(modal);
      // 退出 has the focus at opening, so it is moved into a field for the cases that need one. Case
      // 1 leaves it alone, and Enter then presses 退出 and gives IDCANCEL instead of IDOK.
      if (how == 0 || how == 2) d.GotoDlgCtrl(IDC_GRAVITY_WATER_CAPACITY);
      if (how == 0 || how == 1) QTest::keyClick(d.focusWidget(), Qt::Key_Return);
      if (how == 2) QTest::keyClick(d.focusWidget(), Qt::Key_Escape);
      if (how == 3) QTest::mouseClick(ButtonOf(d, IDCANCEL), Qt::LeftButton);
      if (how == 4) d.close();
    });
    QCOMPARE(dialog.DoModal(), result);
  }

  void reopeningDiscardsEverything() {
    // The class texts are left empty by init(), which is why the second window is expected to show
    // four empty class fields.
    SharedComposition.lambdaIjText = "60";
    SharedComposition.permeableSum = 55.0f;
    const SharedCompositionRecord before = SharedComposition;
    {
      CPoreWaterDlg first;
      WhenModalOpens([](QWidget* modal) {
        CDialog& d = AsDialog(modal);
        TypeInto(d, IDC_GRAVITY_WATER_CAPACITY, "45");
        // The first click computes 55 / 60 * 100, about 91.67, and passes it to the gravity row,
        // where the second click multiplies it by the typed 45. Calculated, handed-on and
        // overtyped fields are thus all present when the window is dismissed.
        Click(d, IDC_CALC_AIR_PERCENT);
        Click(d, IDC_CALC_GRAVITY_WATER);
        TypeInto(d, IDC_AIR_SHARE, "12");
        TypeInto(d, IDC_CAPILLARY_SHARE_COARSER_CLASS, "3");
        QTest::keyClick(d.focusWidget(), Qt::Key_Escape);
      });
      first.DoModal();
    }
    CPoreWaterDlg second;
    FieldTexts seen;
    FieldTexts expected;
    // The texts are collected while the window is open and compared after DoModal returns. A
    // failing QCOMPARE in here would leave only the lambda, skipping the close and keeping the
    // modal window open.
    WhenModalOpens([&](QWidget* modal) {
      CDialog& d = AsDialog(modal);
      seen = AllFields(d);
      expected = PrefilledFields(d, "55.000000", "60", {"", "", "", ""});
      d.close();
    });
    second.DoModal();
    // Had the callback never run, both maps would be empty and the comparison below would pass
    // without testing anything.
    QVERIFY(!seen.empty());
    QCOMPARE(Lines(seen), Lines(expected));
    // Nothing went back into the record.
    QVERIFY(SharedComposition.lambdaIjText == before.lambdaIjText);
    QCOMPARE(SharedComposition.permeableSum, before.permeableSum);
    QVERIFY(SharedComposition.classPercentText == before.classPercentText);
  }
};

int main(int argc, char** argv) {
  // Qt needs the application object before any widget is created, so it comes ahead of the test
  // objects.
  QApplication app(argc, argv);
  int status = 0;
  {
    PoreWaterPrefillTest prefill;
    // The results are combined with OR, so a failure in one class is kept while the following
    // classes still run. The braces destroy each test object before the next is created.
    status |= QTest::qExec(&prefill, argc, argv);
  }
  {
    PoreWaterRowTest rows;
    status |= QTest::qExec(&rows, argc, argv);
  }
  {
    PoreWaterModalTest modal;
    status |= QTest::qExec(&modal, argc, argv);
  }
  return status;
}

#include "pore_water_test.moc"
