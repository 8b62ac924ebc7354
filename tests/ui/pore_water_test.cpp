// The pore-type and soil-water-type window through its real widgets: the
// prefill from the main window, the calculator rows and their chains, the
// clear buttons, the focus order, the ways the window ends, and its layout.
#include <QGroupBox>
#include <QLabel>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <map>

#include "tests/ui/main_window_test_case.h"
#include "ui/main_calc_dlg.h"
#include "ui/pore_water_dlg.h"
#include "ui/shared_composition.h"

using namespace uitest;

namespace {

using FieldTexts = std::map<int, QString>;
using Typing = QList<QPair<int, QString>>;

const QList<int> kFocusOrder = {
    2,    1060, 1067, 1068, 1069, 1070, 1071, 1073, 1072, 1074, 1075, 1076, 1077, 1064, 1065,
    1078, 1079, 1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087, 1088, 1089, 1090, 1091, 1093,
    1095, 1097, 1098, 1099, 1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108};

// The text of every field of the window, by id.
FieldTexts AllFields(CDialog& dialog) {
  FieldTexts texts;
  for (const ControlTemplate& control : dialog.Template().controls) {
    if (control.kind == ControlKind::Edit) texts[control.id] = Text(dialog, control.id);
  }
  return texts;
}

// What the window shows right after opening on the given record.
FieldTexts PrefilledFields(CDialog& dialog, const QString& sum, const QString& lambdaIj,
                           const QStringList& classTexts5To8) {
  FieldTexts texts = AllFields(dialog);
  for (auto& [id, text] : texts) text.clear();
  texts[1060] = texts[1067] = sum;
  texts[1068] = texts[1082] = texts[1101] = lambdaIj;
  texts[1064] = classTexts5To8[0];
  texts[1065] = classTexts5To8[1];
  texts[1097] = classTexts5To8[2];
  texts[1098] = classTexts5To8[3];
  return texts;
}

// The C library's text for a value that is not finite.
QString PrintfText(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0.6f", value);
  return QString::fromLatin1(buffer);
}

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
    QCOMPARE(Lines(AllFields(pore)), Lines(PrefilledFields(pore, "0.000000", "", {"0", "0", "0", "0"})));
    QCOMPARE(FocusedId(pore), IDCANCEL);
  }

  void afterCompositionSum() {
    CMainCalcDlg& d = m_session->Dialog();
    const int ids[] = {1014, 1019, 1027, 1030, 1033, 1036, 1039, 1042, 1045};
    const QStringList percents = {"0", "5", "10", "20", "20", "20", "10", "10", "5"};
    for (int i = 0; i < 9; ++i) TypeInto(d, ids[i], percents[i]);
    TypeInto(d, 1024, "60");
    Click(d, 1051);
    QCOMPARE(SharedComposition.permeableSum, 55.0f);

    CPoreWaterDlg pore;
    QVERIFY(ShowActive(pore));
    QCOMPARE(Lines(AllFields(pore)), Lines(PrefilledFields(pore, "55.000000", "60", {"20", "10", "10", "5"})));
  }
};

// One open window, prefilled from an empty record: 1060 and 1067 hold
// 0.000000, every other field is empty.
class PoreWaterRowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    SharedComposition = {};
    m_dialog = std::make_unique<CPoreWaterDlg>();
    QVERIFY(ShowActive(*m_dialog));
  }
  void cleanup() { m_dialog.reset(); }

  void calculate_data() {
    QTest::addColumn<Typing>("typing");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QList<int>>("written");  // result field, then the next row's operand
    volatile double zero = 0.0;               // keeps the compiler from folding the NaN

    QTest::newRow("1079 capillary share") << Typing{{1064, "12.5"}, {1065, "7.25"}} << 1079
                                          << "19.750000" << QList<int>{1078, 1081};
    QTest::newRow("1084 capillary percentage") << Typing{{1081, "19.750000"}, {1082, "40"}} << 1084
                                               << "49.375000" << QList<int>{1083, 1087};
    QTest::newRow("1089 capillary water") << Typing{{1086, "45"}, {1087, "49.375000"}} << 1089
                                          << "2221.875000" << QList<int>{1088};
    QTest::newRow("1070 air percentage, first operand single")
        << Typing{{1067, "33.3"}, {1068, "45"}} << 1070 << "73.999998" << QList<int>{1069, 1074};
    QTest::newRow("1076 air water, percentage as shown")
        << Typing{{1072, "45"}, {1074, "40"}} << 1076 << "1800.000000" << QList<int>{1075};
    QTest::newRow("1079 empty second operand")
        << Typing{{1064, "1234.5678"}} << 1079 << "1234.567749" << QList<int>{1078, 1081};
    QTest::newRow("1091 ineffective share, negative")
        << Typing{{1097, "-5"}, {1098, "2"}} << 1091 << "-3.000000" << QList<int>{1099, 1100};
    QTest::newRow("1091 text that is no number")
        << Typing{{1097, "abc"}, {1098, "7"}} << 1091 << "7.000000" << QList<int>{1099, 1100};
    QTest::newRow("1091 operand read as 14 bytes")
        << Typing{{1098, "1234567890123456"}} << 1091 << "12345678901234.000000" << QList<int>{1099, 1100};
    QTest::newRow("1093 ineffective percentage") << Typing{{1100, "15"}, {1101, "60"}} << 1093
                                                 << "25.000000" << QList<int>{1102, 1104};
    QTest::newRow("1093 zero divisor") << Typing{{1100, "15"}, {1101, "0"}} << 1093
                                       << PrintfText(15.0 / zero * 100.0) << QList<int>{1102, 1104};
    QTest::newRow("1093 negative over empty divisor") << Typing{{1100, "-15"}} << 1093
                                                      << PrintfText(-15.0 / zero * 100.0)
                                                      << QList<int>{1102, 1104};
    QTest::newRow("1084 zero over zero") << Typing{{1081, "0"}} << 1084
                                         << PrintfText(zero / zero * 100.0) << QList<int>{1083, 1087};
    QTest::newRow("1095 ineffective water, percent sign")
        << Typing{{1103, "45"}, {1104, "35.5%"}} << 1095 << "1597.500000" << QList<int>{1105};
    QTest::newRow("1095 large result in full")
        << Typing{{1103, "1"}, {1104, "123456789"}} << 1095 << "123456789.000000" << QList<int>{1105};
  }
  void calculate() {
    QFETCH(Typing, typing);
    QFETCH(int, button);
    QFETCH(QString, result);
    QFETCH(QList<int>, written);
    CPoreWaterDlg& d = *m_dialog;
    for (const auto& [id, text] : typing) TypeInto(d, id, text);
    FieldTexts expected = AllFields(d);
    for (int id : written) expected[id] = result;
    Click(d, button);
    QCOMPARE(Lines(AllFields(d)), Lines(expected));
  }

  // A group's three buttons pressed in turn carry the chain to the water.
  void capillaryChainFromTheTop() {
    CPoreWaterDlg& d = *m_dialog;
    TypeInto(d, 1064, "12.5");
    TypeInto(d, 1065, "7.25");
    TypeInto(d, 1082, "40");
    TypeInto(d, 1086, "45");
    for (int button : {1079, 1084, 1089}) Click(d, button);
    QCOMPARE(Text(d, 1081), QString("19.750000"));
    QCOMPARE(Text(d, 1087), QString("49.375000"));
    QCOMPARE(Text(d, 1088), QString("2221.875000"));
  }

  void clear_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<int>>("emptied");
    QTest::newRow("1071 air share, not 1067") << 1071 << QList<int>{1060};
    QTest::newRow("1073 air percentage") << 1073 << QList<int>{1067, 1068, 1069};
    QTest::newRow("1077 air water") << 1077 << QList<int>{1072, 1074, 1075};
    QTest::newRow("1080 capillary share") << 1080 << QList<int>{1064, 1065, 1078};
    QTest::newRow("1085 capillary percentage") << 1085 << QList<int>{1081, 1082, 1083};
    QTest::newRow("1090 capillary water") << 1090 << QList<int>{1086, 1087, 1088};
    QTest::newRow("1106 ineffective share") << 1106 << QList<int>{1097, 1098, 1099};
    QTest::newRow("1107 ineffective percentage") << 1107 << QList<int>{1100, 1101, 1102};
    QTest::newRow("1108 ineffective water") << 1108 << QList<int>{1103, 1104, 1105};
  }
  void clear() {
    QFETCH(int, button);
    QFETCH(QList<int>, emptied);
    CPoreWaterDlg& d = *m_dialog;
    for (const auto& [id, text] : AllFields(d)) Field(d, id)->setText(QString("v%1").arg(id));
    FieldTexts expected = AllFields(d);
    for (int id : emptied) expected[id].clear();
    Click(d, button);
    QCOMPARE(Lines(AllFields(d)), Lines(expected));
  }

  void tabFollowsTheTemplateOrder() {
    CPoreWaterDlg& d = *m_dialog;
    QList<int> visited = {FocusedId(d)};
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
    TypeInto(d, 1064, "12.5");
    ButtonOf(d, 1079)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    QCOMPARE(Text(d, 1078), QString("12.500000"));
    QVERIFY(d.isVisible());
  }

  void layoutFollowsTheTemplate() {
    CPoreWaterDlg& d = *m_dialog;
    QCOMPARE(d.windowTitle(), QString("孔隙类型和土壤水分类型"));
    QCOMPARE(d.size(), d.MapDialogRect(0, 0, 435, 289).size());
    QCOMPARE(d.font().pointSize(), 10);
    QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(d.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(d.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(ButtonOf(d, IDCANCEL)->text(), QString("退出"));
    QCOMPARE(ButtonOf(d, IDCANCEL)->geometry(), d.MapDialogRect(364, 7, 55, 19));

    QList<QGroupBox*> boxes = d.findChildren<QGroupBox*>();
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
    const QRect calc = d.MapDialogRect(355, 0, 28, 14);
    const QRect clear = d.MapDialogRect(390, 0, 28, 14);
    QStringList rowButtons;
    for (QPushButton* button : d.findChildren<QPushButton*>()) {
      QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
      if (button == ButtonOf(d, IDCANCEL)) continue;
      rowButtons << button->text();
      const QRect& expected = button->text() == "计算" ? calc : clear;
      QCOMPARE(button->x(), expected.x());
      QCOMPARE(button->size(), expected.size());
    }
    QCOMPARE(rowButtons.count("计算"), 8);
    QCOMPARE(rowButtons.count("清空"), 9);

    // Every control lies inside the window. Fields, buttons and pictures
    // (at their own pixel size) do not cover one another, and no text of a
    // label runs into any of them or into another label's text.
    QList<QRect> solid;
    QList<QPair<QString, QRect>> texts;
    for (QWidget* child : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QVERIFY2(d.rect().contains(child->geometry()), qPrintable(child->objectName()));
      if (qobject_cast<QGroupBox*>(child) != nullptr) continue;
      auto* label = qobject_cast<QLabel*>(child);
      if (label != nullptr && !label->text().isEmpty()) {
        const QSize drawn(label->fontMetrics().horizontalAdvance(label->text()), label->fontMetrics().height());
        QVERIFY2(drawn.width() <= label->width(), qPrintable(label->text()));
        texts.append({label->text(), QRect(label->pos(), drawn)});
      } else {
        solid << child->geometry();
      }
    }
    for (int i = 0; i < solid.size(); ++i) {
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
    WhenModalOpens([how](QWidget* modal) {
      CDialog& d = AsDialog(modal);
      if (how == 0 || how == 2) d.GotoDlgCtrl(1072);
      if (how == 0 || how == 1) QTest::keyClick(d.focusWidget(), Qt::Key_Return);
      if (how == 2) QTest::keyClick(d.focusWidget(), Qt::Key_Escape);
      if (how == 3) QTest::mouseClick(ButtonOf(d, IDCANCEL), Qt::LeftButton);
      if (how == 4) d.close();
    });
    QCOMPARE(dialog.DoModal(), result);
  }

  void reopeningDiscardsEverything() {
    SharedComposition.lambdaIjText = "60";
    SharedComposition.permeableSum = 55.0f;
    const SharedCompositionRecord before = SharedComposition;
    {
      CPoreWaterDlg first;
      WhenModalOpens([](QWidget* modal) {
        CDialog& d = AsDialog(modal);
        TypeInto(d, 1072, "45");
        Click(d, 1070);
        Click(d, 1076);
        TypeInto(d, 1060, "12");
        TypeInto(d, 1064, "3");
        QTest::keyClick(d.focusWidget(), Qt::Key_Escape);
      });
      first.DoModal();
    }
    CPoreWaterDlg second;
    FieldTexts seen;
    FieldTexts expected;
    WhenModalOpens([&](QWidget* modal) {
      CDialog& d = AsDialog(modal);
      seen = AllFields(d);
      expected = PrefilledFields(d, "55.000000", "60", {"", "", "", ""});
      d.close();
    });
    second.DoModal();
    QVERIFY(!seen.empty());
    QCOMPARE(Lines(seen), Lines(expected));
    // Nothing went back into the record.
    QVERIFY(SharedComposition.lambdaIjText == before.lambdaIjText);
    QCOMPARE(SharedComposition.permeableSum, before.permeableSum);
    QVERIFY(SharedComposition.classPercentText == before.classPercentText);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int status = 0;
  {
    PoreWaterPrefillTest prefill;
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
