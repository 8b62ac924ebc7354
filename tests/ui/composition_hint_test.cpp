// A composition whose nine percentages do not add up to 100 is pointed out
// on its sum, and nothing else changes: the same sums, no box, no control
// moved, the run still recorded.
#include <QtTest>

#include "res/composition_classes.h"
#include "res/resource_ids.h"
#include "tests/ui/main_window_test_case.h"
#include "tests/ui/workbook_reading.h"

using namespace uitest;

namespace {

using Percents = QList<QString>;  // coarse (">1.0mm") to fine

QList<QRect> Geometries(CDialog& d) {
  QList<QRect> geometries;
  for (QWidget* child : d.findChildren<QWidget*>()) geometries << child->geometry();
  return geometries;
}

bool Marked(CDialog& d, int id) {
  QWidget* field = d.GetDlgItem(id);
  return field->palette().color(QPalette::Base) != QApplication::palette(field).color(QPalette::Base);
}

}  // namespace

class CompositionHintTest : public MainWindowTestCase {
  Q_OBJECT

 private slots:
  void sumIsMarkedOnlyWhenTheCompositionDoesNotAddUp_data() {
    QTest::addColumn<Percents>("percents");
    QTest::addColumn<QString>("lambdaIj");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("hint");
    // The classes coarser than the crossing one do not count, so these sums
    // are the same whatever the coarsest classes hold.
    QTest::newRow("adds up") << Percents{"0", "5", "10", "20", "20", "20", "10", "10", "5"} << "60"
                             << "0.0000145" << "";
    QTest::newRow("far over 100 %") << Percents{"45", "5", "10", "20", "20", "20", "10", "10", "5"} << "60"
                                    << "0.0000145" << "九个径级的机械组成合计 145.0%，不是 100%。";
    QTest::newRow("over 100 % within the tolerance")
        << Percents{"0.4", "5", "10", "20", "20", "20", "10", "10", "5"} << "60" << "0.0000145" << "";
    QTest::newRow("under 100 % beyond the tolerance")
        << Percents{"0", "4.4", "10", "20", "20", "20", "10", "10", "5"} << "60" << "0.0000145"
        << "九个径级的机械组成合计 99.4%，不是 100%。";
    QTest::newRow("only the finest class") << Percents{"0", "0", "0", "0", "0", "0", "0", "0", "30"} << "20"
                                           << "0.0000000" << "九个径级的机械组成合计 30.0%，不是 100%。";
  }

  void sumIsMarkedOnlyWhenTheCompositionDoesNotAddUp() {
    QFETCH(Percents, percents);
    QFETCH(QString, lambdaIj);
    QFETCH(QString, sum);
    QFETCH(QString, hint);
    CMainCalcDlg& d = m_session->Dialog();
    for (int i = 0; i < 9; ++i) Field(d, kCompositionClasses[i].percentId)->setText(percents[i]);
    Field(d, IDC_PERMEABLE_SHARE)->setText(lambdaIj);
    const auto before = Geometries(d);

    Click(d, IDC_CALC_COMPOSITION_SUM);
    QCOMPARE(Text(d, IDC_COMPOSITION_SUM), sum);
    QCOMPARE(Text(d, IDC_PERMEABILITY_SUM), sum);
    QCOMPARE(d.GetDlgItem(IDC_COMPOSITION_SUM)->toolTip(), hint);
    QCOMPARE(Marked(d, IDC_COMPOSITION_SUM), !hint.isEmpty());
    QVERIFY(m_session->Log().messages.empty());
    QCOMPARE(Geometries(d), before);

    // The run goes on as ever and is recorded.
    Field(d, IDC_PERMEABILITY_POROSITY)->setText("52.8302%");
    Field(d, IDC_PERMEABILITY_A)->setText("0.6054");
    Click(d, IDC_CALC_PERMEABILITY);
    QVERIFY(!Text(d, IDC_PERMEABILITY).isEmpty());
    QCOMPARE(ReadDataSheet(m_session->Dir().File("实验数据.xls")).size(), std::size_t{2});
    QVERIFY(m_session->Log().messages.empty());

    // 数据清空 empties the sum and takes its mark with it.
    Click(d, IDC_CLEAR_ALL);
    QCOMPARE(d.GetDlgItem(IDC_COMPOSITION_SUM)->toolTip(), QString());
    QVERIFY(!Marked(d, IDC_COMPOSITION_SUM));
  }

  // Mending the composition and computing again takes the mark away; typing
  // over the sum does too, since the mark spoke of the sum it came with.
  void markGoesWithTheSumItCameWith() {
    CMainCalcDlg& d = m_session->Dialog();
    const Percents percents{"45", "5", "10", "20", "20", "20", "10", "10", "5"};
    for (int i = 0; i < 9; ++i) Field(d, kCompositionClasses[i].percentId)->setText(percents[i]);
    Field(d, IDC_PERMEABLE_SHARE)->setText("60");
    Click(d, IDC_CALC_COMPOSITION_SUM);
    QVERIFY(Marked(d, IDC_COMPOSITION_SUM));
    Field(d, kCompositionClasses[0].percentId)->setText("0");
    Click(d, IDC_CALC_COMPOSITION_SUM);
    QVERIFY(!Marked(d, IDC_COMPOSITION_SUM));
    QCOMPARE(d.GetDlgItem(IDC_COMPOSITION_SUM)->toolTip(), QString());

    Field(d, kCompositionClasses[0].percentId)->setText("45");
    Click(d, IDC_CALC_COMPOSITION_SUM);
    QVERIFY(Marked(d, IDC_COMPOSITION_SUM));
    TypeInto(d, IDC_COMPOSITION_SUM, "0.0000145");
    QVERIFY(!Marked(d, IDC_COMPOSITION_SUM));
  }
};

QTEST_MAIN(CompositionHintTest)
#include "composition_hint_test.moc"
