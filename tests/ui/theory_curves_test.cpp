// The 理论曲线 window over a main window that has run its chain: the charts
// mark what the fields show, the window changes nothing of the main window
// or the workbooks, and its picture and report are written only where the
// user chose.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAreaSeries>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScreen>
#include <QSvgRenderer>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest>
#include <functional>
#include <map>
#include <optional>

#include "base/number_text.h"
#include "calc/chart_data.h"
#include "framework/file_dialog.h"
#include "res/composition_classes.h"
#include "res/resource_ids.h"
#include "tests/ui/main_window_test_case.h"
#include "tests/ui/pdf_reading.h"
#include "tests/ui/readme_sample.h"
#include "tests/ui/workbook_reading.h"
#include "ui/main_calc_dlg.h"
#include "ui/pore_water_dlg.h"
#include "ui/sample_report.h"
#include "ui/theory_curves_dlg.h"

using namespace uitest;

namespace {

// These two workbooks lie in the session's directory. The first test compares their bytes before
// and after the window has been open, so opening and closing the window must not touch either
// file.
constexpr char kExperiment[] = "实验数据.xls";
constexpr char kGrid[] = "实验数据二.xls";

// ">1.0mm" first, as the window lists the classes.
const std::array<QString, 9> kPercents = {"0", "5", "10", "20", "20", "20", "10", "10", "5"};

// Takes a snapshot of the dialog's line edits, keyed by object name, so two snapshots can be
// compared with a single ==. The object name is the key, so two edits sharing a name would leave
// one entry, the text of the last one found.
std::map<QString, QString> FieldTexts(CDialog& dialog) {
  std::map<QString, QString> texts;
  for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) texts[edit->objectName()] = edit->text();
  return texts;
}

// Reads a field's text back as a number, so a chart's coordinate can be compared with what the
// user sees and not with a constant. A percent sign does not stop the reading: CheckCharts expects
// the porosity field to give a value between 52.8 and 52.9.
double Value(CDialog& dialog, int id) { return base::ParseNumber(Text(dialog, id).toStdString()); }

// Finds the first series with the given object name and casts it to Series. Null means either that
// no series has the name or that it is of another kind. The default QXYSeries covers lines and
// scatter points but not areas, so a check for mere absence must ask for QAbstractSeries.
template <class Series = QXYSeries>
Series* Named(QChart* chart, const char* objectName) {
  for (QAbstractSeries* series : chart->series()) {
    if (series->objectName() == QLatin1String(objectName)) return qobject_cast<Series*>(series);
  }
  return nullptr;
}

// The chooser is looked up by object name, so it is found even while it is hidden. The callers use
// the result without a null check, and a missing chooser would therefore crash the test instead of
// failing it.
QComboBox* SystemChooser(CTheoryCurvesDlg& curves) {
  return curves.findChild<QComboBox*>(CTheoryCurvesDlg::kSystemChooser);
}

// Adds the comparison's bool as 0 or 1. Named stops at the first match, so a count is needed
// wherever several series share one object name, as the permeable bands and the class boundaries
// do.
int CountNamed(QChart* chart, const char* objectName) {
  int count = 0;
  for (QAbstractSeries* series : chart->series()) count += series->objectName() == QLatin1String(objectName);
  return count;
}

// The pore-water window's 计算 buttons, top to bottom, and its result fields.
constexpr int kPoreButtons[] = {IDC_CALC_AIR_PERCENT,         IDC_CALC_GRAVITY_WATER,    IDC_CALC_CAPILLARY_SHARE,
                                IDC_CALC_CAPILLARY_PERCENT,   IDC_CALC_CAPILLARY_WATER,  IDC_CALC_INEFFECTIVE_SHARE,
                                IDC_CALC_INEFFECTIVE_PERCENT, IDC_CALC_INEFFECTIVE_WATER};
// Nine fields stand against eight buttons, so the two arrays cannot be walked with one index. The
// order here matters: the report test collects the field texts in this order and later pairs text
// i with label i.
constexpr std::pair<int, const char*> kPoreResults[] = {
    {IDC_AIR_SHARE, "λ空 (%)"},           {IDC_AIR_PERCENT, "λ空百分数 (%)"},
    {IDC_GRAVITY_WATER, "重力水 (Kg)"},    {IDC_CAPILLARY_SHARE, "λ毛 (%)"},
    {IDC_CAPILLARY_PERCENT, "λ毛百分数 (%)"}, {IDC_CAPILLARY_WATER, "毛细管水 (Kg)"},
    {IDC_INEFFECTIVE_SHARE, "λ无 (%)"},    {IDC_INEFFECTIVE_PERCENT, "λ无百分数 (%)"},
    {IDC_INEFFECTIVE_WATER, "无效水 (Kg)"}};

// The report's text as it is laid out, a table's label and value on one line.
QString LaidOutText(const QString& path) {
  // "-layout" keeps the page's columns, which RowOf needs to find a label and its value side by
  // side; the final "-" sends the text to standard output instead of a file.
  return PopplerOutput("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
}

// Both parts are escaped because the labels hold parentheses and the values dots. The gap may be
// any run of white space, as the column width varies. The closing group stops a value from
// matching as the start of a longer one: "2.5" does not match a row that reads "2.50".
QRegularExpression RowOf(const QString& label, const QString& value) {
  return QRegularExpression(QRegularExpression::escape(label) + "\\s+" + QRegularExpression::escape(value) +
                            "(\\s|$)");
}

// Answers the save-file dialog with a fixed path (or a cancel) and counts
// the requests.
class SaveFileAnswer {
 public:
  // The responder captures this, so the object must stay where it is while it is installed, which
  // is why copying is deleted. It has to be built before the click that asks for a file. No path
  // stands for a cancelled dialog.
  explicit SaveFileAnswer(std::optional<QString> path) {
    SetSaveFileResponder([this, path](const SaveFileRequest& request) -> std::optional<std::string> {
      // Recorded before the answer is chosen, so a cancelled request counts as well and a test can
      // tell "asked and cancelled" from "never asked".
      requests.push_back(request);
      if (!path) return std::nullopt;
      return path->toStdString();
    });
  }
  // Takes the responder away so that no later request calls into a destroyed object. It installs
  // an empty responder, not the one before it, so two of these must not be alive at once; a loop
  // that needs several makes one in each pass.
  ~SaveFileAnswer() { SetSaveFileResponder({}); }
  SaveFileAnswer(const SaveFileAnswer&) = delete;
  SaveFileAnswer& operator=(const SaveFileAnswer&) = delete;
  std::vector<SaveFileRequest> requests;
};

// The key's entries drawn whole inside the legend: their texts as the
// legend's text items show them, an entry cut short or scrolled out of the
// legend's room left out.
QStringList KeyEntriesShown(QChart* chart) {
  // Walks the legend's item tree with a list used as a stack and keeps the texts that lie wholly
  // inside the legend. The texts come in no useful order, so callers ask whether a label is
  // contained. A label the legend has shortened differs from its marker's full label and so counts
  // as not shown.
  QLegend* legend = chart->legend();
  const QRectF room = legend->sceneBoundingRect();
  QStringList shown;
  QList<QGraphicsItem*> items = legend->childItems();
  while (!items.isEmpty()) {
    QGraphicsItem* item = items.takeLast();
    // Leaving a hidden item here also leaves out everything below it, since its children are never
    // put on the stack.
    if (!item->isVisible()) continue;
    items += item->childItems();
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    // Both rectangles are in scene coordinates, so the test holds however deeply the text item is
    // nested. Containing the whole rectangle is asked for, not touching it: an entry half outside
    // the legend is not shown whole.
    if (text != nullptr && room.contains(text->sceneBoundingRect())) shown << text->toPlainText();
  }
  return shown;
}

// A PDF's page as poppler draws it; null when it cannot be read.
QImage PdfPage(const QString& pdf) {
  // With -singlefile the converter adds only ".png" to the given name and no page number, so the
  // path to load is known beforehand. The picture stays beside the PDF, and callers therefore keep
  // the PDF in a temporary directory. A file that was not written loads as a null image.
  const QString image = pdf + QStringLiteral("-page");
  PopplerOutput(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                 pdf, image});
  return QImage(image + QStringLiteral(".png"));
}

// The form must be the one the report prints, because a page drawn with this text is compared
// pixel by pixel with the exported one.
QString MinuteNow() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

// The first pixel nothing painted when the window is drawn into a picture
// marked beforehand: there the mark shows through.
std::optional<QPoint> FirstUnpainted(QWidget& window) {
  // The search takes any pixel of this colour as unpainted, so it works as long as no control or
  // chart paints in pure magenta.
  const QColor mark(255, 0, 255);
  QImage picture(window.size(), QImage::Format_RGB32);
  picture.fill(mark);
  // DrawChildren is given without DrawWindowBackground. With that flag, render would fill the
  // picture with the window's background itself and no gap could ever show; without it, the pixels
  // covered are those the window and its children paint of their own accord.
  window.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixelColor(x, y) == mark) return QPoint(x, y);
    }
  }
  return std::nullopt;
}

}  // namespace

// These let the two types be columns of a data table, as aKeptKmaxOrGradingChartIsDrawnAsAFreshOne
// uses them with addColumn and QFETCH. They must stand at global scope, before the first such use.
Q_DECLARE_METATYPE(TheoryChart)
Q_DECLARE_METATYPE(calc::SampleTexts)

class TheoryCurvesTest : public MainWindowTestCase {
  Q_OBJECT

 private slots:
  // Takes copies of the fields, the shared composition, the workbooks' bytes and the run count
  // after the chain, opens and closes the window, and compares all of them again. The copies must
  // be taken after RunChain, which itself changes them.
  void chartsMarkTheFieldsAfterAChainAndChangeNothing() {
    CMainCalcDlg& d = RunChain();
    const auto fieldsBefore = FieldTexts(d);
    const SharedCompositionRecord compositionBefore = SharedComposition;
    const QByteArray experiment = FileBytes(m_session->Dir().File(kExperiment));
    const QByteArray grid = FileBytes(m_session->Dir().File(kGrid));
    const int runs = d.RunCount();
    // Guards the byte comparison below: the workbook must hold what the chain wrote, or two reads
    // of an empty or missing file would compare equal and prove nothing.
    QVERIFY(ReadDataSheet(m_session->Dir().File(kExperiment)).size() == 2);

    // Each flag starts at the value that fails its check, so a handler that never ran cannot pass:
    // opened has to become true and mainEnabled has to become false.
    bool opened = false;
    bool mainEnabled = true;
    // The handler must be registered before the click, because the click opens a modal window and
    // the lines after it run once that window has closed. Everything that needs the open window
    // therefore happens in here, and the Escape at the end lets the test go on.
    WhenModalOpens([&](QWidget* modal) {
      auto* curves = dynamic_cast<CTheoryCurvesDlg*>(modal);
      QVERIFY(curves != nullptr);
      opened = true;
      mainEnabled = d.isEnabled();
      CheckCharts(d, *curves);
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    QVERIFY(opened);
    QVERIFY(!mainEnabled);
    QVERIFY(d.isEnabled());
    QVERIFY(FieldTexts(d) == fieldsBefore);
    QCOMPARE(SharedComposition.classPercentText, compositionBefore.classPercentText);
    QCOMPARE(SharedComposition.lambdaIjText, compositionBefore.lambdaIjText);
    QCOMPARE(SharedComposition.permeableSum, compositionBefore.permeableSum);
    QCOMPARE(d.RunCount(), runs);
    QCOMPARE(FileBytes(m_session->Dir().File(kExperiment)), experiment);
    QCOMPARE(FileBytes(m_session->Dir().File(kGrid)), grid);
    QVERIFY(m_session->Log().messages.empty());
  }

  // Each row gives the texts of five fields and says which of six marks are still drawn. The Kmax
  // point needs both A and Kmax and brings no note of its own, so five unusable fields give five
  // notes and not six.
  void marksLeftOutAreNamedInTheChart_data() {
    QTest::addColumn<QString>("porosity");
    QTest::addColumn<QString>("epsilon");
    QTest::addColumn<QString>("coefficientA");
    QTest::addColumn<QString>("kmax");
    QTest::addColumn<QString>("lambdaIj");
    QTest::addColumn<QStringList>("shown");  // object names of the marks drawn
    QTest::addColumn<int>("notes");          // porosity, Kmax and grading notes together
    QTest::newRow("all shown") << "52.8302%"
                               << "26"
                               << "0.5290"
                               << "58.1301"
                               << "98.6693" << QStringList{kPorosityLine, kCombinationPoint, kCoefficientLine,
                                                           kKmaxLine,     kKmaxPoint,        kLambdaIjLine}
                               << 0;
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << ""
                               << "" << QStringList{} << 5;
    // "inf" counts as no number here: neither the λij line nor any permeable band is expected. The
    // row below differs, as 1e10 is a number that merely lies beyond the axis.
    QTest::newRow("not numbers") << "abc"
                                 << "x"
                                 << "1.2.3"
                                 << "-"
                                 << "inf" << QStringList{} << 5;
    // Three fields lie beyond their axes: the porosity, A and λij, one note each. Kmax is still on
    // its axis, so its line is drawn, but the Kmax point is left out because its A is not.
    QTest::newRow("beyond the axes") << "100.0000%"
                                     << "26"
                                     << "1.5297"
                                     << "65.0112"
                                     << "1e10" << QStringList{kCombinationPoint, kKmaxLine} << 3;
    // Combinations are whole percents, so 26.5 names none of them. Its point alone is left out,
    // with one note, and the other five marks stay.
    QTest::newRow("a fraction of a combination")
        << "52.8302%"
        << "26.5"
        << "0.5290"
        << "58.1301"
        << "98.6693" << QStringList{kPorosityLine, kCoefficientLine, kKmaxLine, kKmaxPoint, kLambdaIjLine}
        << 1;
  }
  // Checks the marks in both directions: the first loop finds marks that should not be drawn, the
  // second finds expected ones missing from every chart. Neither loop alone would do, as an empty
  // chart passes the first and a chart with extra marks passes the second.
  void marksLeftOutAreNamedInTheChart() {
    QFETCH(QString, porosity);
    QFETCH(QString, epsilon);
    QFETCH(QString, coefficientA);
    QFETCH(QString, kmax);
    QFETCH(QString, lambdaIj);
    QFETCH(QStringList, shown);
    QFETCH(int, notes);
    calc::SampleTexts texts = ReadmeSampleTexts();
    texts.porosity = porosity.toStdString();
    texts.epsilon = epsilon.toStdString();
    texts.coefficientA = coefficientA.toStdString();
    texts.kmax = kmax.toStdString();
    texts.permeableShare = lambdaIj.toStdString();
    CTheoryCurvesDlg curves(texts);
    curves.Create();
    const char* marks[] = {kPorosityLine, kCombinationPoint, kCoefficientLine,
                           kKmaxLine,     kKmaxPoint,        kLambdaIjLine};
    int noteCount = 0;
    for (TheoryChart which : kTheoryCharts) {
      QChart* chart = curves.Chart(which);
      // The title is read as HTML, so a note is escaped before it is looked for. A note such as
      // "d10 <0.001 mm" would otherwise never be found in its own title.
      for (const QString& note : curves.Notes(which)) {
        QVERIFY2(chart->title().contains(note.toHtmlEscaped()), qPrintable(note));
      }
      noteCount += static_cast<int>(curves.Notes(which).size());
      for (const char* mark : marks) {
        // Asks for QAbstractSeries so that a mark is noticed whatever kind of series draws it.
        // With the default type, a mark drawn as an area would come back as null and look absent.
        if (Named<QAbstractSeries>(chart, mark) != nullptr) QVERIFY2(shown.contains(mark), mark);
      }
    }
    for (const QString& mark : shown) {
      bool found = false;
      for (TheoryChart which : kTheoryCharts)
        found = found || Named<QAbstractSeries>(curves.Chart(which), qPrintable(mark));
      QVERIFY2(found, qPrintable(mark));
    }
    QCOMPARE(noteCount, notes);
    // Without a numeric λij nothing is shaded as permeable. λij 98.6693
    // crosses in "1.0～0.5mm": six whole classes and the crossing one; a λij
    // above every cumulative sum counts every class whole but the finest.
    const int bands = CountNamed(curves.Chart(TheoryChart::Grading), kPermeableBand);
    // The order of the two conditions matters. The "1e10" row has no λij line among its marks, as
    // that lies beyond the axis, yet eight of the nine classes are shaded; asking for the line
    // first would give 0 for it.
    QCOMPARE(bands, lambdaIj == "1e10" ? 8 : shown.contains(kLambdaIjLine) ? 7 : 0);
  }

  // Decimals that add up to a hair over or under 100 give the grading chart
  // the axis 0–100 in steps of 10 and the total as a person writes it, in
  // the window and in the report alike.
  void gradingAxisAndTotalOfACompositionThatAddsUp_data() {
    // The ticks follow from the top in steps of 10: 100 needs 11 of them with the one at 0, and
    // 110 needs 12. A total of 99.6 still gets the plain axis to 100, while 100.6 needs the next
    // ten.
    QTest::addColumn<QStringList>("classes");  // ">1.0mm" first
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("total");
    QTest::newRow("a hair over 100") << QStringList{"0.1", "4.9", "10.3", "19.7", "20.1", "19.9", "10.3", "9.7", "5"}
                                     << 100.0 << 11 << "100";
    QTest::newRow("0.4 short") << QStringList{"0", "5", "10", "20", "20", "20", "10", "10", "4.6"} << 100.0 << 11
                               << "99.6";
    QTest::newRow("0.6 over, pointed out") << QStringList{"0", "5", "10", "20", "20", "20", "10", "10", "5.6"}
                                           << 110.0 << 12 << "100.6";
  }
  void gradingAxisAndTotalOfACompositionThatAddsUp() {
    QFETCH(QStringList, classes);
    QFETCH(double, top);
    QFETCH(int, ticks);
    QFETCH(QString, total);
    calc::SampleTexts texts = ReadmeSampleTexts();
    // The strings go in by position, coarsest class first, and replace the README sample's own
    // percents; all other fields of the sample stay as they are.
    for (qsizetype i = 0; i < classes.size(); ++i) texts.classPercents[static_cast<std::size_t>(i)] = classes[i].toStdString();
    CTheoryCurvesDlg curves(texts);
    curves.Create();
    QChart* grading = curves.Chart(TheoryChart::Grading);
    const QList<QAbstractAxis*> vertical = grading->axes(Qt::Vertical);
    // The next lines read the one vertical axis by position, so its being the only one is checked
    // first.
    QCOMPARE(vertical.size(), qsizetype{1});
    auto* axis = qobject_cast<QValueAxis*>(vertical[0]);
    QVERIFY(axis != nullptr);
    QCOMPARE(axis->min(), 0.0);
    QCOMPARE(axis->max(), top);
    QCOMPARE(axis->tickCount(), ticks);
    const QString key = QStringLiteral("累积（合计 %1%）").arg(total);
    // The total is part of the curve's name in the key, so this also checks how the sum of the
    // binary fractions is written: "100" and not a number with a tail of digits.
    QCOMPARE(Named(grading, kGradingCurve)->name(), key);

    // The report's half-page chart has room for the key of a total that
    // adds up; a longer one may be cut there.
    if (top != 100.0) return;
    // Both rows whose axis ends at 100 come this far, so "99.6" is looked for in the report as
    // well as "100".
    QTemporaryDir out;
    const QString path = out.filePath("报告.pdf");
    SaveFileAnswer answer(path);
    Click(curves, IDC_EXPORT_REPORT);
    const QString text = PdfText(path);
    QVERIFY2(text.contains(key), qPrintable(text.right(400)));
  }

  // Sends the chart's hover signal by hand and reads the tooltip it brings up, so no real mouse is
  // needed. The positions are a little off the data points, as a mouse would be, which checks that
  // the tip tells the nearest point's values and not the cursor's.
  void pointsTellTheirValues() {
    CTheoryCurvesDlg curves(ReadmeSampleTexts());
    curves.Create();
    QVERIFY(QTest::qWaitForWindowExposed(&curves));
    struct Tip {
      TheoryChart chart;
      const char* series;  // object name, or the legend name of a curve
      QPointF near;
      QString expected;
    };
    // The first position, 89.6 and 52.9, must snap to β 90%, and γ is then the remaining 10%. On
    // the grading curve 0.049 mm must snap to the boundary 0.05 mm, where 45% is finer. The Kmax
    // line is level, so its tip gives the same value at any x.
    const Tip tips[] = {
        {TheoryChart::Porosity, "ε 26%", {89.6, 52.9}, "ε 26%，δ 74%，β 90%，γ 10%\nKi = 52.8382%"},
        {TheoryChart::Kmax,
         kKmaxTableCurve,
         {0.5291, 58.13},
         "第 21 行：β 40%，γ 60%\nA = 0.529040，Kmax = 58.1301"},
        {TheoryChart::Grading, kGradingCurve, {0.049, 45.2}, "< 0.05 mm：45%"},
        {TheoryChart::Kmax, kKmaxLine, {0.6, 61.112}, "Kmax = 61.1120"},
    };
    for (const Tip& tip : tips) {
      QChart* chart = curves.Chart(tip.chart);
      curves.ShowChart(tip.chart);
      QXYSeries* series = Named(chart, tip.series);
      // The ε curves carry no object name, only a name in the key, so Named finds nothing for "ε
      // 26%". This loop is the second try, by that name, and leaves a series already found alone.
      for (QAbstractSeries* s : chart->series()) {
        if (series == nullptr && s->name() == QString::fromUtf8(tip.series))
          series = qobject_cast<QXYSeries*>(s);
      }
      QVERIFY2(series != nullptr, tip.series);
      emit series->hovered(tip.near, true);
      QCOMPARE(QToolTip::text(), tip.expected);
      // Leaving the point ends the hover before the next entry, so that each tip is brought up by
      // its own signal.
      emit series->hovered(tip.near, false);
    }
  }

  // The texture chart puts the sample where its fractions say, inside the
  // class it is given, and tells both in its tip: the README sample and a
  // composition made for each system.
  void textureChartPlacesTheSampleByItsFractions_data() {
    // Each row gives a composition, a system and what the chart must then show. The fractions are
    // given in the system's own order, so their place has a different meaning in each branch of
    // the test.
    QTest::addColumn<int>("system");             // place in the system chooser
    QTest::addColumn<QStringList>("classes");    // ">1.0mm" first
    QTest::addColumn<QList<double>>("fractions");  // the system's three (卡庆斯基制: physical clay)
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("inPlane");  // 中国制: marked in the 砂粒–粗粉粒 plane
    const QStringList readme = {"0", "5", "10", "20", "20", "20", "10", "10", "5"};
    // Clay flat from 0.001 to 0.003 mm, so 0.002 reads 40 whatever the interpolation.
    const QStringList clay = {"0", "0", "0", "0", "30", "30", "0", "0", "40"};
    // Has 20% of 石砾, so the fine earth is 80. 卡庆斯基制 counts the 40 below 0.01 mm and gets 40 / 80 =
    // 50%; 中国制 has 20 in each of its three fractions and gets 20 / 80 = 25% for each. Leaving out
    // the division by the fine earth would show at once.
    const QStringList gravel = {"20", "0", "0", "0", "20", "20", "10", "10", "20"};
    // clay at 0.002 mm: 5 + 10·log 2 / log 3; ISSS silt's top at 0.02 mm: 25 + 20·log 2 / log 5.
    QTest::newRow("美国制, the README sample")
        << 0 << readme << QList<double>{55, 33.6907, 11.3093} << "砂质壤土"
        << "砂粒 55.0%，粉粒 33.7%，黏粒 11.3%\n美国制：砂质壤土" << true;
    // The clay is exactly on the line between two classes, and the class above it is expected: a
    // boundary belongs to the class that begins there.
    QTest::newRow("美国制, on the 40 % clay line")
        << 0 << clay << QList<double>{30, 30, 40} << "黏土" << "砂粒 30.0%，粉粒 30.0%，黏粒 40.0%\n美国制：黏土"
        << true;
    // Silt runs from 0.002 to 0.02 mm here: 33.6135 − 11.3093 = 22.3042. Sand is the rest, 100 −
    // 33.6135 = 66.3865, and so larger than in 美国制, whose sand begins at 0.05 mm.
    QTest::newRow("国际制, the README sample")
        << 1 << readme << QList<double>{66.3865, 22.3042, 11.3093} << "砂质壤土"
        << "砂粒 66.4%，粉粒 22.3%，黏粒 11.3%\n国际制：砂质壤土" << true;
    // Between 0.01 mm (40%) and 0.05 mm (70%) the curve reads 40 + 30·log 2 / log 5 = 52.9203 at
    // 0.02 mm. Silt is therefore 12.9203 and sand 47.0797.
    QTest::newRow("国际制, a loamy clay")
        << 1 << clay << QList<double>{47.0797, 12.9203, 40} << "壤质黏土"
        << "砂粒 47.1%，粉粒 12.9%，黏粒 40.0%\n国际制：壤质黏土" << true;
    QTest::newRow("卡庆斯基制, the README sample")
        << 2 << readme << QList<double>{25} << "轻壤土"
        << "物理性黏粒 25.0%（占小于 1 mm 的细土）\n卡庆斯基制（草原土及红黄壤类）：轻壤土" << true;
    QTest::newRow("卡庆斯基制, 石砾 left out of the fine earth")
        << 2 << gravel << QList<double>{50} << "重壤土"
        << "物理性黏粒 50.0%（占小于 1 mm 的细土）\n卡庆斯基制（草原土及红黄壤类）：重壤土" << true;
    // The three fractions add up to 80, not 100: what lies between 0.001 and 0.01 mm belongs to
    // none of them. The sum can therefore not be used as a check in this system.
    QTest::newRow("中国制, the README sample")
        << 3 << readme << QList<double>{55, 20, 5} << "轻砂土"
        << "砂粒 55.0%，粗粉粒 20.0%，细黏粒 5.0%（占小于 1 mm 的细土）\n中国制：轻砂土" << true;
    QTest::newRow("中国制, 石砾 left out of the fine earth")
        << 3 << gravel << QList<double>{25, 25, 25} << "砂壤"
        << "砂粒 25.0%，粗粉粒 25.0%，细黏粒 25.0%（占小于 1 mm 的细土）\n中国制：砂壤" << true;
    // With 细黏粒 at 50% the class follows from the clay alone. The mark then stands on the clay bar
    // and none is drawn in the plane, although the sample has a sand and a silt share.
    QTest::newRow("中国制, a clay by 细黏粒 alone")
        << 3 << QStringList{"0", "0", "0", "0", "0", "50", "0", "0", "50"} << QList<double>{0, 50, 50} << "重黏土"
        << "砂粒 0.0%，粗粉粒 50.0%，细黏粒 50.0%（占小于 1 mm 的细土）\n中国制：重黏土" << false;
  }
  // Chooses the system as a user would, then works back from the mark's coordinates to the
  // fractions, checks that the mark lies in the area of its class, and last reads its tip. How the
  // coordinates are read depends on the system: a triangle for the first two, a scale for the
  // third, a plane with a clay bar for the fourth.
  void textureChartPlacesTheSampleByItsFractions() {
    QFETCH(int, system);
    QFETCH(QStringList, classes);
    QFETCH(QList<double>, fractions);
    QFETCH(QString, className);
    QFETCH(QString, tip);
    QFETCH(bool, inPlane);
    calc::SampleTexts texts = ReadmeSampleTexts();
    for (qsizetype i = 0; i < classes.size(); ++i) texts.classPercents[static_cast<std::size_t>(i)] = classes[i].toStdString();
    CTheoryCurvesDlg curves(texts);
    curves.Create();
    QVERIFY(QTest::qWaitForWindowExposed(&curves));
    Click(curves, IDC_SHOW_TEXTURE_CHART);
    QCOMPARE(curves.VisibleChart(), TheoryChart::Texture);
    QCOMPARE(curves.TextureSystem(), calc::TextureSystem::Usda);  // 美国制 first
    SystemChooser(curves)->setCurrentIndex(system);
    // The chooser's places follow the order of kTextureSystems, which is why the tests can give a
    // system as a plain index.
    QCOMPARE(curves.TextureSystem(), calc::kTextureSystems[static_cast<std::size_t>(system)]);
    // Fetched after the system has been chosen, so the series read below are those of that system.
    QChart* chart = curves.Chart(TheoryChart::Texture);
    QVERIFY2(curves.Notes(TheoryChart::Texture).isEmpty(), qPrintable(curves.Notes(TheoryChart::Texture).join("|")));

    QXYSeries* point = Named(chart, kTexturePoint);
    // The series that carries the class name and the tip. It is the sample's point, unless 中国制 has
    // drawn none in its plane and the mark on the clay bar stands in for it.
    QXYSeries* shown = point;
    if (system <= 1) {
      // Back from the plane: clay from the height, silt from across.
      QVERIFY(point != nullptr);
      // The triangle has sides of 100 and clay grows upwards, so y = clay·√3/2 and x = silt +
      // clay/2. For the README sample in 美国制, clay 11.3093 and silt 33.6907 give x = 39.3454 and y
      // = 9.7941; the next lines undo this. value(0) gives a zero point for an empty series
      // instead of crashing.
      const QPointF at = point->points().value(0);
      const double clayShare = at.y() / (std::sqrt(3.0) / 2);
      const double silt = at.x() - clayShare / 2;
      // The expected fractions are written to four decimals, so a tighter limit than this could
      // fail on their rounding alone.
      QVERIFY2(qAbs(clayShare - fractions[2]) < 1e-3, qPrintable(QString::number(clayShare)));
      QVERIFY2(qAbs(silt - fractions[1]) < 1e-3, qPrintable(QString::number(silt)));
      // Sand has no coordinate of its own; it is what clay and silt leave of 100.
      QVERIFY(qAbs(100 - clayShare - silt - fractions[0]) < 1e-3);
    } else if (system == 2) {
      QVERIFY(point != nullptr);
      QVERIFY(qAbs(point->points().value(0).x() - fractions[0]) < 1e-9);
      bool inBand = false;
      for (QAbstractSeries* s : chart->series()) {
        auto* band = qobject_cast<QAreaSeries*>(s);
        if (band == nullptr || s->name() != className) continue;
        const QList<QPointF> edge = band->upperSeries()->points();
        // A band takes its lower end in and leaves its upper end to the next band, so that a value
        // on a boundary lies in one class and not in two.
        inBand = edge.front().x() <= fractions[0] && fractions[0] < edge.back().x();
      }
      QVERIFY(inBand);
    } else {
      // The bar's mark is expected for every sample in this system, whether or not there is one in
      // the plane too. Its height is the 细黏粒 share, while the plane's y is the 粗粉粒 share.
      QXYSeries* bar = Named(chart, kClayBarPoint);
      QVERIFY(bar != nullptr);
      QCOMPARE(bar->points().value(0).y(), fractions[2]);
      QCOMPARE(point != nullptr, inPlane);
      if (point != nullptr) QCOMPARE(point->points().value(0).y(), fractions[1]);
      if (point == nullptr) shown = bar;
    }
    // 卡庆斯基制 has bands, checked above, and no outlines. Without a point in the plane there is
    // nothing to look for inside an outline either.
    if (system != 2 && point != nullptr) {
      // Inside the outline of its class.
      bool inside = false;
      for (QAbstractSeries* s : chart->series()) {
        // The outline's points are taken as a polygon, which containsPoint closes by itself.
        // Comparing names as well matters, because the outlines of all classes share one object
        // name.
        if (s->objectName() == QLatin1String(kClassOutline) && s->name() == className)
          inside = QPolygonF(qobject_cast<QXYSeries*>(s)->points()).containsPoint(point->points().value(0), Qt::OddEvenFill);
      }
      QVERIFY(inside);
    }
    QCOMPARE(shown->name().endsWith(className), true);
    // The hover is placed on the mark's own point, so the tip must be the sample's and not that of
    // a class nearby.
    emit shown->hovered(shown->points().value(0), true);
    QCOMPARE(QToolTip::text(), tip);
    emit shown->hovered(shown->points().value(0), false);
  }

  // Every class of the chosen system is drawn and named once.
  void textureChartDrawsAndNamesEveryClass_data() {
    QTest::addColumn<int>("system");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("美国制") << 0
                         << QStringList{"砂土",       "壤质砂土", "砂质壤土",     "壤土",     "粉砂质壤土", "粉土",
                                        "砂质黏壤土", "黏壤土",   "粉砂质黏壤土", "砂质黏土", "粉砂质黏土", "黏土"};
    QTest::newRow("国际制") << 1
                         << QStringList{"砂土及壤质砂土", "砂质壤土", "壤土",     "粉砂质壤土", "砂质黏壤土", "黏壤土",
                                        "粉砂质黏壤土",   "砂质黏土", "壤质黏土", "粉砂质黏土", "黏土",       "重黏土"};
    QTest::newRow("卡庆斯基制") << 2
                             << QStringList{"松砂土", "紧砂土", "砂壤土", "轻壤土", "中壤土",
                                            "重壤土", "轻黏土", "中黏土", "重黏土"};
    QTest::newRow("中国制") << 3
                         << QStringList{"极重砂土", "重砂土", "中砂土", "轻砂土", "砂粉土", "粉土",
                                        "砂壤",     "壤土",   "轻黏土", "中黏土", "重黏土", "极重黏土"};
  }
  // Compares sorted lists and not sets, so a class named twice fails as well as one left out or
  // one too many. The order in which the chart draws its classes is left free.
  void textureChartDrawsAndNamesEveryClass() {
    QFETCH(int, system);
    QFETCH(QStringList, names);
    CTheoryCurvesDlg curves(ReadmeSampleTexts());
    curves.Create();
    Click(curves, IDC_SHOW_TEXTURE_CHART);
    SystemChooser(curves)->setCurrentIndex(system);
    QChart* chart = curves.Chart(TheoryChart::Texture);
    QStringList named;
    // A class has several series, such as its area and its name. Only those with this object name
    // are counted, or a class would appear more than once.
    for (QAbstractSeries* s : chart->series()) {
      if (s->objectName() == QLatin1String(kClassName)) named << s->name();
    }
    QStringList sortedNamed = named;
    QStringList sortedNames = names;
    sortedNamed.sort();
    sortedNames.sort();
    QCOMPARE(sortedNamed, sortedNames);
    QCOMPARE(chart->title().contains(QString::fromUtf8(calc::TextureSystemName(calc::kTextureSystems[system]))), true);
  }

  // The soil type's chooser shows with 卡庆斯基制 only; it opens with the
  // type given, changes the bands and is what the window gives back.
  void soilTypeChooserChangesTheBandsAndTheSoilType() {
    // The window opens with a soil type given from outside, at place 0 of its chooser. The checks
    // need the window shown first, because isVisible is false for any child of a hidden window.
    CTheoryCurvesDlg curves(ReadmeSampleTexts(), {}, std::nullopt, calc::KachinskySoilType::Podzolic);
    curves.Create();
    QVERIFY(QTest::qWaitForWindowExposed(&curves));
    Click(curves, IDC_SHOW_TEXTURE_CHART);
    // findChild also finds hidden widgets, so the chooser is there to be asked about while 美国制 is
    // shown.
    auto* soil = curves.findChild<QComboBox*>(CTheoryCurvesDlg::kSoilTypeChooser);
    QVERIFY(soil != nullptr);
    QVERIFY(!soil->isVisible());
    SystemChooser(curves)->setCurrentIndex(2);
    QVERIFY(soil->isVisible());
    QCOMPARE(soil->currentText(), QString("灰化土类"));
    // Where 重壤土 begins, and the README sample's 25 % physical clay class.
    struct Type {
      int place;
      calc::KachinskySoilType type;
      double heavyLoamFrom;
      QString sampleClass;
    };
    // Place 0 comes last on purpose of the order: the window opened with it, so choosing it first
    // would change nothing. Ending on it also sets what the check after the loop expects. The
    // sample's 25% stays the same throughout and changes class only where 重壤土 begins as low as 30.
    const Type types[] = {{1, calc::KachinskySoilType::SteppeAndRedYellow, 45, "轻壤土"},
                          {2, calc::KachinskySoilType::Solonetzic, 30, "中壤土"},
                          {0, calc::KachinskySoilType::Podzolic, 40, "轻壤土"}};
    for (const Type& type : types) {
      soil->setCurrentIndex(type.place);
      QCOMPARE(curves.SoilType(), type.type);
      QChart* chart = curves.Chart(TheoryChart::Texture);
      QVERIFY(chart->title().contains(QString::fromUtf8(calc::SoilTypeName(type.type))));
      // No band begins at a negative share, so −1 remaining here means that the 重壤土 band was not
      // found.
      double from = -1;
      for (QAbstractSeries* s : chart->series()) {
        // The upper edge runs from the band's lower limit to its upper one, so its first point
        // tells where the class begins.
        if (s->objectName() == QLatin1String(kClassBand) && s->name() == "重壤土")
          from = qobject_cast<QAreaSeries*>(s)->upperSeries()->points().front().x();
      }
      QCOMPARE(from, type.heavyLoamFrom);
      QVERIFY(Named(chart, kTexturePoint)->name().endsWith(type.sampleClass));
    }
    // Another system keeps the soil type chosen.
    SystemChooser(curves)->setCurrentIndex(0);
    QVERIFY(!soil->isVisible());
    QCOMPARE(curves.SoilType(), calc::KachinskySoilType::Podzolic);
  }

  // The main window keeps the soil type chosen in 理论曲线 for the session.
  void theMainWindowKeepsTheSoilTypeChosen() {
    // Opens the window twice from the same main window. The choice has to pass from the first
    // window to the main window and from there into the second, since the first is closed by then.
    // Place 2 is Solonetzic, as in the test above.
    CMainCalcDlg& d = RunChain();
    WhenModalOpens([](QWidget* modal) {
      auto& curves = static_cast<CTheoryCurvesDlg&>(*modal);
      Click(curves, IDC_SHOW_TEXTURE_CHART);
      SystemChooser(curves)->setCurrentIndex(2);
      curves.findChild<QComboBox*>(CTheoryCurvesDlg::kSoilTypeChooser)->setCurrentIndex(2);
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    calc::KachinskySoilType reopened = calc::kDefaultSoilType;
    WhenModalOpens([&](QWidget* modal) {
      reopened = static_cast<CTheoryCurvesDlg&>(*modal).SoilType();
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    QCOMPARE(reopened, calc::KachinskySoilType::Solonetzic);
  }

  // Without a curve every class is still drawn and the note says why the
  // sample is not; without fine earth 卡庆斯基制 and 中国制 say so.
  void textureChartWithoutACurveSaysWhy_data() {
    // Each row has a composition that cannot be placed, for one of three reasons, and names the
    // start of the note expected for it.
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("note");  // the start of the one note
    const QStringList empty(9, QString());
    QTest::newRow("all classes empty, 美国制") << empty << 0 << "未标出样品：九个径级的机械组成都是 0";
    // A text that is no number counts as 0, so nine of them get the same note as nine empty
    // fields.
    QTest::newRow("not numbers, 中国制") << QStringList(9, "abc") << 3 << "未标出样品：九个径级的机械组成都是 0";
    QTest::newRow("a negative class, 卡庆斯基制")
        << QStringList{"0", "5", "10", "20", "20", "20", "10", "10", "-5"} << 2
        << "未标出样品：九个径级的机械组成须是不小于 0 的数";
    // Here the composition itself is valid. All of it is coarser than 1 mm, so the fine earth is 0
    // and a share of it would be a division by zero; the sample is left out instead.
    QTest::newRow("all 石砾, 卡庆斯基制") << QStringList{"100", "0", "0", "0", "0", "0", "0", "0", "0"} << 2
                                      << "没有小于 1 mm 的细土，未标出样品";
    QTest::newRow("all 石砾, 中国制") << QStringList{"100", "0", "0", "0", "0", "0", "0", "0", "0"} << 3
                                  << "没有小于 1 mm 的细土，未标出样品";
  }
  // Expects one note, shown in the title as well, and neither of the two marks, while the classes
  // themselves are still drawn.
  void textureChartWithoutACurveSaysWhy() {
    QFETCH(QStringList, classes);
    QFETCH(int, system);
    QFETCH(QString, note);
    calc::SampleTexts texts = ReadmeSampleTexts();
    for (qsizetype i = 0; i < classes.size(); ++i) texts.classPercents[static_cast<std::size_t>(i)] = classes[i].toStdString();
    CTheoryCurvesDlg curves(texts);
    curves.Create();
    Click(curves, IDC_SHOW_TEXTURE_CHART);
    SystemChooser(curves)->setCurrentIndex(system);
    QChart* chart = curves.Chart(TheoryChart::Texture);
    const QStringList notes = curves.Notes(TheoryChart::Texture);
    QCOMPARE(notes.size(), qsizetype{1});
    QVERIFY2(notes[0].startsWith(note), qPrintable(notes[0]));
    QVERIFY(chart->title().contains(notes[0].toHtmlEscaped()));
    QVERIFY(Named<QAbstractSeries>(chart, kTexturePoint) == nullptr);
    QVERIFY(Named<QAbstractSeries>(chart, kClayBarPoint) == nullptr);
    // Nine is the number of classes in 卡庆斯基制, the fewest of the four systems; the other three have
    // twelve. One limit therefore serves every row.
    QVERIFY(CountNamed(chart, kClassName) >= 9);
  }

  // The grading chart marks d10, d50 and d60 where the figures read them,
  // on the curve as drawn, and says how they were read; a d beyond the
  // curve is left out with a note.
  void gradingChartMarksTheDiameters_data() {
    // The diameters are written as formulas and not as rounded decimals, because the test compares
    // them to one part in a million.
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<QList<double>>("diameters");  // d10, d50, d60 in mm; 0: beyond the curve
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("note");
    // d10 between 0.001 (5 %) and 0.003 (15 %): 0.001·3^0.5; d50 and d60
    // between 0.05 (45 %) and 0.10 (65 %): 0.05·2^(5/20) and 0.05·2^(15/20).
    QTest::newRow("the README sample")
        << QStringList{"0", "5", "10", "20", "20", "20", "10", "10", "5"}
        << QList<double>{0.001 * std::sqrt(3.0), 0.05 * std::pow(2.0, 0.25), 0.05 * std::pow(2.0, 0.75)} << 100.0
        << QString();
    // 20% is already finer than the smallest boundary, so the curve never comes down to 10% and
    // d10 has no place on it. At 0.05 and 0.10 mm the curve still reads 45 and 65, so d50 and d60
    // are those of the README sample.
    QTest::newRow("a fifth finer than 0.001 mm")
        << QStringList{"0", "5", "10", "20", "20", "5", "10", "10", "20"}
        << QList<double>{0, 0.05 * std::pow(2.0, 0.25), 0.05 * std::pow(2.0, 0.75)} << 100.0
        << "d10 <0.001 mm，在曲线之外，未标出";
    // Relative to the total 200: 10 % of it is 20 on the drawn curve.
    QTest::newRow("twice 100, read relative to the total")
        << QStringList{"0", "10", "20", "40", "40", "40", "20", "20", "10"}
        << QList<double>{0.001 * std::sqrt(3.0), 0.05 * std::pow(2.0, 0.25), 0.05 * std::pow(2.0, 0.75)} << 200.0
        << QString();
  }
  // Looks for each of the three marks, compares its place with the expected diameter and percent,
  // and checks its label and its tip. A diameter of 0 turns this round: the mark must then be
  // absent and the note present.
  void gradingChartMarksTheDiameters() {
    QFETCH(QStringList, classes);
    QFETCH(QList<double>, diameters);
    QFETCH(double, total);
    QFETCH(QString, note);
    calc::SampleTexts texts = ReadmeSampleTexts();
    for (qsizetype i = 0; i < classes.size(); ++i) texts.classPercents[static_cast<std::size_t>(i)] = classes[i].toStdString();
    CTheoryCurvesDlg curves(texts);
    curves.Create();
    QVERIFY(QTest::qWaitForWindowExposed(&curves));
    QChart* chart = curves.Chart(TheoryChart::Grading);
    const std::pair<const char*, double> marks[] = {{kD10Mark, 10}, {kD50Mark, 50}, {kD60Mark, 60}};
    for (std::size_t i = 0; i < std::size(marks); ++i) {
      const auto& [name, percent] = marks[i];
      QXYSeries* mark = Named(chart, name);
      const double d = diameters[static_cast<qsizetype>(i)];
      QCOMPARE(mark != nullptr, d > 0);
      if (mark == nullptr) continue;
      const QPointF at = mark->points().value(0);
      // A relative limit, because the diameters lie far apart: d10 is near 0.0017 mm and d60 near
      // 0.084 mm, and one absolute limit would be too loose for the first or too tight for the
      // second.
      QVERIFY2(qAbs(at.x() / d - 1) < 1e-6, qPrintable(QString("%1: %2 for %3").arg(name).arg(at.x()).arg(d)));
      // The curve is drawn with the sums as entered, so the mark's height grows with the total:
      // with a total of 200, d50 stands at 50 · 200 / 100 = 100.
      QVERIFY(qAbs(at.y() - percent * total / 100) < 1e-9);
      // The format holds no placeholder for a coordinate, so the label drawn beside the point is
      // this name and nothing else.
      QCOMPARE(mark->pointLabelsFormat(), QString::fromLatin1(name));
      QVERIFY(mark->pointLabelsVisible());
      emit mark->hovered(at, true);
      QVERIFY2(QToolTip::text().startsWith(QString("%1 = ").arg(name)), qPrintable(QToolTip::text()));
      emit mark->hovered(at, false);
    }
    QVERIFY(chart->title().contains("对数线性内插"));
    // Without notes the join gives an empty text, which equals the null QString of the rows that
    // expect none. Any note too many would show here as well.
    QCOMPARE(curves.Notes(TheoryChart::Grading).join("|"), note);
  }

  // 保存图片 with the texture chart shown saves it, named by its system.
  void savePictureSavesTheTextureChart() {
    // Goes from the typed sample name and the chosen system to the suggested file name, then looks
    // into the written picture for the sample's mark.
    QTemporaryDir out;
    const QString path = out.filePath("三角图.png");
    SaveFileAnswer answer(path);
    CTheoryCurvesDlg curves(ReadmeSampleTexts());
    curves.Create();
    QVERIFY(QTest::qWaitForWindowExposed(&curves));
    TypeInto(curves, IDC_SAMPLE_NAME, "样品1");
    Click(curves, IDC_SHOW_TEXTURE_CHART);
    SystemChooser(curves)->setCurrentIndex(1);
    Click(curves, IDC_SAVE_PICTURE);
    QCOMPARE(answer.requests.size(), std::size_t{1});
    QCOMPARE(answer.requests[0].suggestedName, std::string("样品1-国际制质地三角图.png"));
    QImage picture;
    QVERIFY(picture.load(path, "PNG"));
    // The triangle's red mark is in the picture.
    int red = 0;
    // Every second pixel each way is enough to find a mark of this size and reads a quarter of the
    // picture.
    for (int y = 0; y < picture.height(); y += 2)
      for (int x = 0; x < picture.width(); x += 2) {
        const QColor c = picture.pixelColor(x, y);
        // Asks for a strong red with little green and blue, so that pale fills and the blended
        // edges of lines do not count.
        red += c.red() > 180 && c.green() < 60 && c.blue() < 60;
      }
    QVERIFY(red > 20);
    QVERIFY(m_session->Log().messages.empty());
  }

  // Checks that the window opens within the screen, can be made both larger and smaller, and gives
  // all the extra room to the chart.
  void windowIsResizableAndFitsTheScreen() {
    CTheoryCurvesDlg curves(ReadmeSampleTexts());
    curves.Create();
    QVERIFY(QTest::qWaitForWindowExposed(&curves));
    // The available geometry leaves out the room the desktop keeps for itself, such as a task bar,
    // so fitting in it means the whole window can be seen.
    const QSize room = curves.screen()->availableGeometry().size();
    QVERIFY(curves.width() <= room.width() && curves.height() <= room.height());
    QVERIFY(curves.maximumSize().width() > curves.width());
    QVERIFY(curves.minimumSize().width() < curves.width());
    QWidget* view = curves.GetDlgItem(IDC_CURVE_VIEW);
    const QSize before = view->size();
    curves.resize(curves.size() + QSize(200, 150));
    // The layout follows the resize through events, so the sizes are read after these have been
    // handled.
    QApplication::processEvents();
    QCOMPARE(view->size(), before + QSize(200, 150));
    // The buttons stay below the chart.
    QVERIFY(curves.GetDlgItem(IDC_EXPORT_REPORT)->geometry().top() >= view->geometry().bottom());
  }

  // Whatever size the user gives it, the window is painted all over, the
  // chart takes the room and every other control stays whole inside the
  // window, none over another; the key shows each of its entries whole,
  // the sample's own marks among them.
  void everySizeIsPaintedAndKeepsItsControls_data() {
    QTest::addColumn<QSize>("size");  // empty: the smallest the window allows
    QTest::newRow("larger than its first size") << QSize(1600, 1000);
    QTest::newRow("the smallest") << QSize();
  }
  // Brings the window to the wanted size and then checks three things in turn: that all of it is
  // painted, that no control is cut off or covered by another, and that the key of each chart is
  // whole.
  void everySizeIsPaintedAndKeepsItsControls() {
    QFETCH(QSize, size);
    CTheoryCurvesDlg curves(ReadmeSampleTexts());
    curves.Create();
    QVERIFY(QTest::qWaitForWindowExposed(&curves));
    QWidget* view = curves.GetDlgItem(IDC_CURVE_VIEW);
    // The first sizes are taken before resizing, because the chart's expected size is its first
    // size plus the window's change. At the smallest size that change is negative and the chart
    // must give up all of it.
    const QSize first = curves.size();
    const QSize firstView = view->size();
    const QSize wanted = size.isEmpty() ? curves.minimumSize() : size;
    curves.resize(wanted);
    QApplication::processEvents();
    // Makes sure the window really took the size; if the platform had held it back, the checks
    // below would run on another size than the row names.
    QCOMPARE(curves.size(), wanted);
    const std::optional<QPoint> unpainted = FirstUnpainted(curves);
    QVERIFY2(!unpainted, qPrintable(QString("unpainted at %1, %2").arg(unpainted->x()).arg(unpainted->y())));
    QCOMPARE(view->size(), firstView + (wanted - first));

    std::vector<QWidget*> others;
    // The controls come from the window's own template, so one added there is checked without a
    // change here. The chart view is left out because the others are compared with it separately.
    for (const ControlTemplate& control : curves.Template().controls) {
      if (control.id != IDC_CURVE_VIEW) others.push_back(curves.GetDlgItem(control.id));
    }
    for (QWidget* control : others) {
      const QByteArray name = control->objectName().toLatin1();
      QVERIFY2(control->isVisible() && curves.rect().contains(control->geometry()), name.constData());
      QVERIFY2(!control->geometry().intersects(view->geometry()), name.constData());
      for (QWidget* other : others) {
        if (other != control) QVERIFY2(!control->geometry().intersects(other->geometry()), name.constData());
      }
    }
    QVERIFY(!curves.GetDlgItem(IDC_SAMPLE_NAME)->visibleRegion().isEmpty());

    for (TheoryChart which : kTheoryCharts) {
      curves.ShowChart(which);
      // The legend is laid out when the chart is shown, so its texts have their final places once
      // the events have been handled.
      QApplication::processEvents();
      QChart* chart = curves.Chart(which);
      const QStringList shown = KeyEntriesShown(chart);
      for (QLegendMarker* marker : chart->legend()->markers()) {
        // Hidden markers belong to series kept out of the key, so they owe no entry. A marker that
        // is visible must have its full label in the list, which a shortened one would not.
        if (marker->isVisible()) QVERIFY2(shown.contains(marker->label()), qPrintable(marker->label()));
      }
    }
  }

  void choosingAChartShowsIt_data() {
    QTest::addColumn<bool>("byKey");  // Space on the button, else a mouse click
    QTest::newRow("clicked") << false;
    QTest::newRow("pressed with Space") << true;
  }
  // Chooses each chart in turn and checks that its button is the one checked button of the four.
  void choosingAChartShowsIt() {
    QFETCH(bool, byKey);
    CTheoryCurvesDlg curves(ReadmeSampleTexts());
    curves.Create();
    QCOMPARE(curves.VisibleChart(), TheoryChart::Porosity);
    // The porosity chart comes last because the window opens with it: choosing it first would pass
    // even if its button did nothing.
    const std::pair<int, TheoryChart> choices[] = {{IDC_SHOW_GRADING_CURVE, TheoryChart::Grading},
                                                   {IDC_SHOW_TEXTURE_CHART, TheoryChart::Texture},
                                                   {IDC_SHOW_KMAX_CURVE, TheoryChart::Kmax},
                                                   {IDC_SHOW_POROSITY_CURVES, TheoryChart::Porosity}};
    for (const auto& [button, chart] : choices) {
      if (byKey) {
        QTest::keyClick(ButtonOf(curves, button), Qt::Key_Space);
      } else {
        Click(curves, button);
      }
      QCOMPARE(curves.VisibleChart(), chart);
      for (const auto& [other, unused] : choices)
        QCOMPARE(ButtonOf(curves, other)->isChecked(), other == button);
    }
  }

  // Opening builds only the chart it shows; a chart is built the first time
  // it is chosen, drawn as it is alone at the view's size, and choosing it
  // again shows the one built.
  void aChartIsBuiltWhenFirstChosen() {
    // Counts the chart views to see what has been built. Each new choice must add one, and going
    // back to charts already seen must add none.
    CTheoryCurvesDlg curves(ReadmeSampleTexts());
    curves.Create();
    // Lets events run before counting, so a chart built shortly after opening would be counted
    // too.
    QApplication::processEvents();
    QCOMPARE(curves.findChildren<QChartView*>().size(), qsizetype{1});
    const std::pair<int, TheoryChart> choices[] = {{IDC_SHOW_GRADING_CURVE, TheoryChart::Grading},
                                                   {IDC_SHOW_KMAX_CURVE, TheoryChart::Kmax}};
    qsizetype built = 1;
    for (const auto& [button, which] : choices) {
      Click(curves, button);
      QApplication::processEvents();
      QCOMPARE(curves.findChildren<QChartView*>().size(), ++built);
      QGraphicsView* shown = curves.Chart(which)->scene()->views().value(0);
      QVERIFY(shown != nullptr && shown->isVisible());
      // The view takes over the chart it is given, so the builder's pointer is released to it.
      // This is the same chart for the same sample outside the window, as the measure for the one
      // inside.
      QChartView alone(BuildTheoryChart(which, ReadmeSampleTexts()).chart.release());
      alone.setRenderHint(QPainter::Antialiasing);
      // The comparison is pixel by pixel, so the size and the smoothing must be the same as in the
      // window.
      alone.resize(shown->size());
      alone.show();
      QApplication::processEvents();
      // Both pictures are brought to one format first, so that a difference in how they were
      // stored does not count as a difference in what was drawn.
      QCOMPARE(shown->grab().toImage().convertToFormat(QImage::Format_RGB32),
               alone.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
    QChart* kmax = curves.Chart(TheoryChart::Kmax);
    Click(curves, IDC_SHOW_POROSITY_CURVES);
    Click(curves, IDC_SHOW_KMAX_CURVE);
    // The same pointer as before the porosity chart was shown again: the chart was kept and not
    // built anew.
    QCOMPARE(curves.Chart(TheoryChart::Kmax), kmax);
    QCOMPARE(curves.findChildren<QChartView*>().size(), qsizetype{3});
  }

  // The porosity view 理论曲线 keeps between openings is shown by the next
  // opening and drawn as a window of its own draws that sample's chart,
  // with that sample's notes, whether its marks are those of the opening
  // before or not.
  void aKeptPorosityChartIsDrawnAsAFreshOne_data() {
    QTest::addColumn<QStringList>("before");  // K%, ε of the opening before
    QTest::addColumn<QStringList>("after");   // K%, ε, Kmax of this one
    const QString k = QString::fromStdString(ReadmeSampleTexts().porosity);
    const QString epsilon = QString::fromStdString(ReadmeSampleTexts().epsilon);
    const QString kmax = QString::fromStdString(ReadmeSampleTexts().kmax);
    QTest::newRow("the same sample again") << QStringList{k, epsilon} << QStringList{k, epsilon, kmax};
    QTest::newRow("the same marks, another Kmax") << QStringList{k, epsilon} << QStringList{k, epsilon, "60"};
    QTest::newRow("another K% and combination") << QStringList{k, epsilon} << QStringList{"45.5", "30", kmax};
    QTest::newRow("marks left out, then whole") << QStringList{"", "abc"} << QStringList{k, epsilon, kmax};
    QTest::newRow("whole, then marks left out") << QStringList{k, epsilon} << QStringList{"", "abc", kmax};
  }
  // A first window leaves its porosity view in the keep, a second takes it up for another sample,
  // and a third, without a keep, serves as the measure. Chart pointer, notes, title and pixels are
  // compared in that order, so a failure tells how far apart the two are.
  void aKeptPorosityChartIsDrawnAsAFreshOne() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    const auto sample = [](const QStringList& marks) {
      calc::SampleTexts texts = ReadmeSampleTexts();
      texts.porosity = marks[0].toStdString();
      texts.epsilon = marks[1].toStdString();
      // The third entry is optional, since the rows give a Kmax for the later opening and none for
      // the earlier one.
      if (marks.size() > 2) texts.kmax = marks[2].toStdString();
      return texts;
    };
    // Declared before the windows that use it, so it is destroyed after them and outlives each of
    // them.
    TheoryCurvesKeep keep;
    QChart* keptChart = nullptr;
    {
      // This window lives in a block of its own, so that it is destroyed before the next one
      // opens. The check after the block then sees the view it has handed back to the keep.
      CTheoryCurvesDlg first(sample(before));
      first.KeepAcrossOpenings(keep);
      first.Create();
      QApplication::processEvents();
      keptChart = first.Chart(TheoryChart::Porosity);
    }
    QVERIFY(keep.porosityView != nullptr);
    CTheoryCurvesDlg kept(sample(after));
    kept.KeepAcrossOpenings(keep);
    kept.Create();
    CTheoryCurvesDlg fresh(sample(after));
    fresh.Create();
    QApplication::processEvents();
    QCOMPARE(kept.Chart(TheoryChart::Porosity), keptChart);
    // The measure must have a chart of its own; without this line the comparisons below could be
    // of a chart with itself.
    QVERIFY(fresh.Chart(TheoryChart::Porosity) != keptChart);
    QCOMPARE(kept.Notes(TheoryChart::Porosity), fresh.Notes(TheoryChart::Porosity));
    QCOMPARE(kept.Chart(TheoryChart::Porosity)->title(), fresh.Chart(TheoryChart::Porosity)->title());
    QGraphicsView* keptView = kept.Chart(TheoryChart::Porosity)->scene()->views().value(0);
    QGraphicsView* freshView = fresh.Chart(TheoryChart::Porosity)->scene()->views().value(0);
    QVERIFY(keptView != nullptr && keptView->isVisible() && freshView != nullptr);
    QCOMPARE(keptView->size(), freshView->size());
    QCOMPARE(keptView->grab().toImage().convertToFormat(QImage::Format_RGB32),
             freshView->grab().toImage().convertToFormat(QImage::Format_RGB32));
  }

  // The report's drawer keeps its A–Kmax and grading charts from sample to
  // sample: marked anew after another sample's marks, each is the chart
  // BuildTheoryChart makes for the sample, its series, title and notes, and
  // drawn alike to the pixel.
  void aKeptKmaxOrGradingChartIsDrawnAsAFreshOne_data() {
    QTest::addColumn<TheoryChart>("which");
    QTest::addColumn<calc::SampleTexts>("before");
    QTest::addColumn<calc::SampleTexts>("after");
    const calc::SampleTexts lab = ReadmeSampleTexts();
    // Gives the README sample with one change made to it, so that each variant shows only what
    // differs.
    const auto with = [](std::function<void(calc::SampleTexts&)> change) {
      calc::SampleTexts texts = ReadmeSampleTexts();
      change(texts);
      return texts;
    };
    const calc::SampleTexts marksLeftOut = with([](calc::SampleTexts& t) {
      t.coefficientA = std::string();
      t.kmax = std::string("abc");
    });
    const calc::SampleTexts offAxis = with([](calc::SampleTexts& t) { t.coefficientA = std::string("0.9"); });
    // These percents add up to 145, well above 100, so the grading axis has to grow; the rows that
    // use it go to the taller axis and back from it.
    const calc::SampleTexts overfull = with([](calc::SampleTexts& t) {
      t.classPercents = {"20", "25", "30", "20", "20", "10", "10", "5", "5"};
    });
    const calc::SampleTexts noCurve = with([](calc::SampleTexts& t) {
      t.classPercents = {"0", "0", "0", "0", "0", "0", "0", "0", "0"};
    });
    const calc::SampleTexts noLambda = with([](calc::SampleTexts& t) { t.permeableShare = std::string("x"); });
    QTest::newRow("A–Kmax, the same sample again") << TheoryChart::Kmax << lab << lab;
    QTest::newRow("A–Kmax, marks left out, then whole") << TheoryChart::Kmax << marksLeftOut << lab;
    QTest::newRow("A–Kmax, whole, then A beyond its axis") << TheoryChart::Kmax << lab << offAxis;
    QTest::newRow("grading, the same sample again") << TheoryChart::Grading << lab << lab;
    QTest::newRow("grading, a taller axis, then the lab's") << TheoryChart::Grading << overfull << lab;
    QTest::newRow("grading, the lab's, then a taller axis") << TheoryChart::Grading << lab << overfull;
    QTest::newRow("grading, no curve, then a curve") << TheoryChart::Grading << noCurve << lab;
    QTest::newRow("grading, permeable classes, then none") << TheoryChart::Grading << lab << noLambda;
  }
  // Marks one chart for the first sample, lets it be drawn, and marks it again for the second. A
  // chart built for the second sample alone is the measure, so anything left over from the first
  // shows as a difference.
  void aKeptKmaxOrGradingChartIsDrawnAsAFreshOne() {
    QFETCH(TheoryChart, which);
    QFETCH(calc::SampleTexts, before);
    QFETCH(calc::SampleTexts, after);
    // Each of the two charts has its own marking function; the frame taken on the next line must
    // be the one that belongs to it.
    const auto mark = which == TheoryChart::Kmax ? MarkKmaxTable : MarkGradingFrame;
    QChartView keptView((which == TheoryChart::Kmax ? KmaxTableChart() : GradingFrameChart()).release());
    QChart* kept = keptView.chart();
    const QSize size(700, 520);
    keptView.resize(size);
    keptView.setRenderHint(QPainter::Antialiasing);
    keptView.show();
    mark(*kept, before);
    QApplication::processEvents();  // laid out and drawn with the marks before
    const BuiltChart marked = mark(*kept, after);
    BuiltChart fresh = BuildTheoryChart(which, after);
    QCOMPARE(marked.notes, fresh.notes);
    QCOMPARE(kept->title(), fresh.chart->title());
    // Puts object name and key name together and keeps the order of the series. The order counts
    // too, as it decides which series is drawn over which and how the key is arranged.
    const auto seriesOf = [](QChart* chart) {
      QStringList names;
      for (QAbstractSeries* series : chart->series()) names << series->objectName() + "|" + series->name();
      return names;
    };
    QCOMPARE(seriesOf(kept), seriesOf(fresh.chart.get()));
    // The release comes after the title and the series have been compared, because from here on
    // the fresh chart belongs to the view and fresh.chart is null.
    QChartView freshView(fresh.chart.release());
    freshView.resize(size);
    freshView.setRenderHint(QPainter::Antialiasing);
    freshView.show();
    QApplication::processEvents();
    QCOMPARE(keptView.grab().toImage().convertToFormat(QImage::Format_RGB32),
             freshView.grab().toImage().convertToFormat(QImage::Format_RGB32));
  }

  // The main window keeps the porosity chart between its 理论曲线 openings,
  // and each opening marks the fields it shows then.
  void theMainWindowShowsItsKeptPorosityChartMarkedAnew() {
    // Opens the window three times from one main window. The first opening gives the chart's
    // pointer, the second must show the same chart with the same marks, and the third the same
    // chart with another porosity.
    CMainCalcDlg& d = RunChain();
    QChart* firstChart = nullptr;
    WhenModalOpens([&](QWidget* modal) {
      auto* curves = dynamic_cast<CTheoryCurvesDlg*>(modal);
      QVERIFY(curves != nullptr);
      firstChart = curves->Chart(TheoryChart::Porosity);
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    QVERIFY(firstChart != nullptr);
    bool checked = false;
    WhenModalOpens([&](QWidget* modal) {
      auto* curves = dynamic_cast<CTheoryCurvesDlg*>(modal);
      QVERIFY(curves != nullptr);
      QCOMPARE(curves->Chart(TheoryChart::Porosity), firstChart);
      CheckCharts(d, *curves);
      checked = true;
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    QVERIFY(checked);
    // Another sample's K%: the kept chart marks it, not the one before.
    TypeInto(d, IDC_POROSITY, "45.5");
    // Moves the focus out of the field as a user would, so the typed text counts as entered before
    // the window is opened.
    LeaveWithTab(d);
    bool marked = false;
    WhenModalOpens([&](QWidget* modal) {
      auto* curves = dynamic_cast<CTheoryCurvesDlg*>(modal);
      QVERIFY(curves != nullptr);
      QChart* porosity = curves->Chart(TheoryChart::Porosity);
      QCOMPARE(porosity, firstChart);
      const QList<QPointF> line = Named(porosity, kPorosityLine)->points();
      // A level line across the chart has two end points. Checking their number first keeps the
      // loop below from passing over an empty line.
      QCOMPARE(line.size(), qsizetype{2});
      for (const QPointF& p : line) QCOMPARE(p.y(), 45.5);
      marked = true;
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    QVERIFY(marked);
  }

  // 导出报告 with a keep draws with the keep's drawer, kept from the first
  // export on, sample after sample: each page is the one drawn alone.
  void reportsExportedWithAKeepAreThePagesDrawnAlone() {
    // Exports three samples through one keep, the first one again at the end, and compares each
    // page with a page written without a keep. The return to the first sample shows marks of the
    // second that were left behind.
    calc::SampleTexts other = ReadmeSampleTexts();
    other.porosity = std::string("45.5000%");
    other.epsilon = std::string("30");
    const std::pair<const char*, calc::SampleTexts> samples[] = {
        {"a lab sample", ReadmeSampleTexts()},
        {"another K% and combination", other},
        {"the lab sample again", ReadmeSampleTexts()},
    };
    TheoryCurvesKeep keep;
    QTemporaryDir out;
    int exported = 0;
    for (const auto& [name, texts] : samples) {
      // Each export has its own file name, which also matters for the page itself, since the
      // footer names the file.
      const QString path = out.filePath(QStringLiteral("报告%1.pdf").arg(++exported));
      SaveFileAnswer answer(path);
      CTheoryCurvesDlg curves(texts);
      curves.KeepAcrossOpenings(keep);
      curves.Create();
      // The report is dated to the minute and the clock may pass into the next one during the
      // click. The time is taken on both sides, and the page must match the one drawn with either
      // of the two.
      const QString before = MinuteNow();
      Click(curves, IDC_EXPORT_REPORT);
      const QString after = MinuteNow();
      QVERIFY2(keep.reportDrawer != nullptr, name);
      const QImage page = PdfPage(path);
      QVERIFY2(!page.isNull(), name);
      // Dated as it was exported, in the minute before the click or after.
      bool drawnAlone = false;
      for (const QString& dateTime : {before, after}) {
        SampleReport report;
        report.texts = texts;
        report.dateTime = dateTime.toStdString();
        // Takes the exported file's name although the page goes to "alone.pdf": the name is
        // printed in the footer, and another one there would make the two pages differ.
        report.fileName = QFileInfo(path).fileName().toStdString();
        const QString alone = out.filePath(QStringLiteral("alone.pdf"));
        // The call gives back an error or nothing, so the negation asks for success. The same file
        // is written over in each pass, and its picture is compared before the next one.
        QVERIFY(!WriteSampleReport(report, alone.toStdString()));
        drawnAlone = drawnAlone || PdfPage(alone) == page;
      }
      QVERIFY2(drawnAlone, name);
    }
    QVERIFY(m_session->Log().messages.empty());
  }

  // A chart button checked without a click shows its chart: a screen
  // reader offers a checkable button only its toggle, which checks it and
  // clicks nothing. The shown chart's button stays checked.
  void checkingAChartButtonShowsItsChart_data() {
    QTest::addColumn<bool>("byScreenReader");  // else checked by the program
    QTest::newRow("checked by the program") << false;
    QTest::newRow("toggled by a screen reader") << true;
  }
  // Changes each button's state without clicking it and expects the chart to follow. The window
  // therefore has to react to the checked state and not to the click.
  void checkingAChartButtonShowsItsChart() {
    QFETCH(bool, byScreenReader);
    CTheoryCurvesDlg curves(ReadmeSampleTexts());
    curves.Create();
    const std::pair<int, TheoryChart> choices[] = {{IDC_SHOW_GRADING_CURVE, TheoryChart::Grading},
                                                   {IDC_SHOW_TEXTURE_CHART, TheoryChart::Texture},
                                                   {IDC_SHOW_KMAX_CURVE, TheoryChart::Kmax},
                                                   {IDC_SHOW_POROSITY_CURVES, TheoryChart::Porosity}};
    // Asks for the button's state the other way round, as either would.
    auto toggle = [&](QPushButton* button) {
      if (!byScreenReader) {
        // setChecked changes the state and does not send clicked, which is what sets this apart
        // from the test that presses the buttons.
        button->setChecked(!button->isChecked());
        return;
      }
      // Goes the way a screen reader does, through the accessibility interface. The two checks
      // confirm that the button offers a toggle and no press there.
      QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(button)->actionInterface();
      QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
      QVERIFY(!actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
      actions->doAction(QAccessibleActionInterface::toggleAction());
    };
    int clicks = 0;
    // Counts the clicks on all four buttons. The count must still be 0 at the end, or a click
    // might have shown the chart after all.
    for (const auto& [button, chart] : choices)
      connect(ButtonOf(curves, button), &QPushButton::clicked, [&clicks] { ++clicks; });
    for (const auto& [button, chart] : choices) {
      toggle(ButtonOf(curves, button));
      QCOMPARE(curves.VisibleChart(), chart);
      for (const auto& [other, unused] : choices)
        QCOMPARE(ButtonOf(curves, other)->isChecked(), other == button);
      // Asked to uncheck the shown chart's button, the window keeps it.
      toggle(ButtonOf(curves, button));
      // A second toggle asks for the shown chart's button to be unchecked. One chart is shown at
      // any time, so the window refuses and both the chart and the button stay as they were.
      QCOMPARE(curves.VisibleChart(), chart);
      QVERIFY(ButtonOf(curves, button)->isChecked());
    }
    QCOMPARE(clicks, 0);
  }

  void savePictureWritesOnlyTheChosenFile_data() {
    QTest::addColumn<QString>("chosen");  // relative to a fresh directory; empty: cancelled
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("messages");
    QTest::newRow("cancelled") << QString() << false << 0;
    QTest::newRow("chosen") << "图.png" << true << 0;
    QTest::newRow("missing folder") << "no/such/folder/图.png" << false << 1;
    QTest::newRow("neither PNG nor SVG") << "图.jpg" << false << 1;
  }
  // The four rows run the same steps and differ in the file chosen. Whatever happens, the user is
  // asked once, and the directory holds the chosen file or nothing at all.
  void savePictureWritesOnlyTheChosenFile() {
    QFETCH(QString, chosen);
    QFETCH(bool, written);
    QFETCH(int, messages);
    QTemporaryDir out;
    // For a cancelled dialog the name is empty and this is the directory's own path, which exists.
    // The check for the file is therefore left out in that case.
    const QString path = out.filePath(chosen);
    SaveFileAnswer answer(chosen.isEmpty() ? std::nullopt : std::optional<QString>(path));
    CTheoryCurvesDlg curves(ReadmeSampleTexts());
    curves.Create();
    TypeInto(curves, IDC_SAMPLE_NAME, "样品1");
    Click(curves, IDC_SHOW_KMAX_CURVE);
    Click(curves, IDC_SAVE_PICTURE);
    QCOMPARE(answer.requests.size(), std::size_t{1});
    QCOMPARE(answer.requests[0].suggestedName, std::string("样品1-A–Kmax 曲线.png"));
    QCOMPARE(answer.requests[0].filter, std::string("PNG 图片 (*.png);;SVG 图片 (*.svg)"));
    if (!chosen.isEmpty()) QCOMPARE(QFileInfo::exists(path), written);
    // Counts everything in the directory, so a half-written or temporary file left beside the
    // picture, or after a failure, is noticed too.
    QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), written ? 1 : 0);
    QCOMPARE(static_cast<int>(m_session->Log().messages.size()), messages);
    if (messages > 0) {
      // The type also holds the bits for the buttons, so the mask leaves those of the icon for the
      // comparison.
      QCOMPARE(m_session->Log().messages[0].type & MB_ICONMASK, MB_ICONWARNING);
      QVERIFY(QString::fromStdString(m_session->Log().messages[0].text).contains(path));
    }
    if (written) QVERIFY(!QImage(path, "PNG").isNull());
  }

  // 保存图片 writes the chart shown by the chosen file's type: a PNG of
  // 300 dpi for the chart's size on the screen, or an SVG; both name the
  // sample and the date above the chart.
  void savedPictureIsPrintSharpAndNamesTheSample_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("PNG") << "图.png";
    QTest::newRow("PNG, suffix in capitals") << "图.PNG";
    QTest::newRow("SVG") << "图.svg";
  }
  // Saves the grading chart and measures the file against the chart's size on the screen. An SVG
  // is checked through its view box and its text, a PNG through its resolution, its size in dots
  // and the ink in its caption.
  void savedPictureIsPrintSharpAndNamesTheSample() {
    QFETCH(QString, file);
    QTemporaryDir out;
    const QString path = out.filePath(file);
    SaveFileAnswer answer(path);
    CTheoryCurvesDlg curves(ReadmeSampleTexts());
    curves.Create();
    QVERIFY(QTest::qWaitForWindowExposed(&curves));
    TypeInto(curves, IDC_SAMPLE_NAME, "北坡 3 号");
    Click(curves, IDC_SHOW_GRADING_CURVE);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    Click(curves, IDC_SAVE_PICTURE);
    QVERIFY(m_session->Log().messages.empty());
    QChartView* shown = nullptr;
    for (auto* view : curves.findChildren<QChartView*>()) {
      if (view->chart() == curves.Chart(TheoryChart::Grading)) shown = view;
    }
    QVERIFY(shown != nullptr && shown->isVisible());
    // The viewport's size leaves out the view's frame and is therefore the size of the chart
    // itself.
    const QSize onScreen = shown->viewport()->size();

    if (file.endsWith("svg")) {
      QSvgRenderer svg(path);
      QVERIFY(svg.isValid());
      QCOMPARE(svg.viewBox().width(), onScreen.width());
      // The width is the chart's own while the height is larger, because the caption is put above
      // the chart and not over it.
      QVERIFY(svg.viewBox().height() > onScreen.height());
      const QString text = QString::fromUtf8(FileBytes(path));
      // The words are looked for in the file's source, so they must be written as text and not as
      // drawn outlines.
      for (const QString& expected : {QString("北坡 3 号"), today, QString("颗粒级配曲线")})
        QVERIFY2(text.contains(expected), qPrintable(expected));
      return;
    }
    QImage picture;
    QVERIFY(picture.load(path, "PNG"));  // by its bytes, whatever its suffix's case
    // A picture stores its resolution in dots per metre, and an inch is 0.0254 m. 300 dpi is
    // stored as 11811, which gives 299.9994 on the way back, so the result is rounded before it is
    // compared.
    QCOMPARE(qRound(picture.dotsPerMeterX() * 0.0254), 300);
    QCOMPARE(qRound(picture.dotsPerMeterY() * 0.0254), 300);
    // As many dots as 300 dpi gives the chart's inches on the screen.
    const double scale = 300.0 / shown->logicalDpiX();
    // At 96 dpi the scale is 300 / 96 = 3.125. The check shows that the picture is truly finer
    // than the screen, and it holds for screens below 100 dpi.
    QVERIFY(scale > 3.0);
    // The scaled width is seldom a whole number, so one dot of rounding is allowed.
    QVERIFY2(qAbs(picture.width() - onScreen.width() * scale) <= 1,
             qPrintable(QString("%1 for %2").arg(picture.width()).arg(onScreen.width())));
    QVERIFY(picture.height() > onScreen.height() * scale);
    // The caption above the chart carries ink: the sample's name and the date.
    const int caption = picture.height() - qRound(onScreen.height() * scale);
    // Cuts out the part above the chart and turns it to grey, so that text of any dark colour
    // counts in the same way.
    const QImage strip = picture.copy(0, 0, picture.width(), caption).convertToFormat(QImage::Format_Grayscale8);
    int dark = 0;
    for (int y = 0; y < strip.height(); ++y)
      for (int x = 0; x < strip.width(); ++x) dark += qGray(strip.pixel(x, y)) < 128;
    QVERIFY(dark > 100);
  }

  // Runs the whole way from the main window to the finished PDF and looks in it for the texts the
  // main window shows.
  void exportReportWritesThePdfChosen() {
    CMainCalcDlg& d = RunChain();
    QTemporaryDir out;
    const QString path = out.filePath("报告.pdf");
    SaveFileAnswer answer(path);
    WhenModalOpens([&](QWidget* modal) {
      auto* curves = dynamic_cast<CTheoryCurvesDlg*>(modal);
      QVERIFY(curves != nullptr);
      TypeInto(*curves, IDC_SAMPLE_NAME, "北坡 3 号");
      Click(*curves, IDC_EXPORT_REPORT);
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    QCOMPARE(answer.requests.size(), std::size_t{1});
    QCOMPARE(answer.requests[0].defaultSuffix, std::string("pdf"));
    const QString text = PdfText(path);
    QVERIFY2(text.contains("北坡 3 号"), qPrintable(text));
    for (int id : {IDC_POROSITY, IDC_EPSILON, IDC_DELTA, IDC_BETA, IDC_GAMMA, IDC_COEFFICIENT_A, IDC_KMAX,
                   IDC_PERMEABLE_SHARE, IDC_COMPOSITION_SUM, IDC_PERMEABILITY}) {
      // The check for an empty text comes first, because every text contains the empty one: a
      // field left blank would otherwise count as reported.
      QVERIFY2(!Text(d, id).isEmpty() && text.contains(Text(d, id)), qPrintable(Text(d, id)));
    }
    QVERIFY(m_session->Log().messages.empty());
  }

  // The sample's details reach 理论曲线: its 样品名称 opens with their
  // name and stays editable; the report takes the details with the name
  // the field then shows, and names its own file in its footer.
  void theSampleNameOpensWithTheDetailsAndTheReportTakesThem() {
    // Fills in the details at the main window, reads the name the curves window opens with,
    // changes it there and exports. The name in the file and on the page must be the changed one,
    // while depth, date and operator come through as entered.
    CMainCalcDlg& d = RunChain();
    GiveSampleDetails(d, {{IDC_DETAILS_NAME, "A-3"},
                          {IDC_DETAILS_TOP_DEPTH, "0"},
                          {IDC_DETAILS_BOTTOM_DEPTH, "10"},
                          {IDC_DETAILS_SAMPLING_DATE, "2026-03-05"},
                          {IDC_DETAILS_OPERATOR, "王工"}});

    QTemporaryDir out;
    const QString path = out.filePath("报告.pdf");
    SaveFileAnswer answer(path);
    QString openedWith;
    WhenModalOpens([&](QWidget* modal) {
      auto& curves = static_cast<CDialog&>(*modal);
      openedWith = Text(curves, IDC_SAMPLE_NAME);
      TypeInto(curves, IDC_SAMPLE_NAME, "A-3 复测");
      Click(curves, IDC_EXPORT_REPORT);
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    QCOMPARE(openedWith, QString("A-3"));
    QCOMPARE(answer.requests.size(), std::size_t{1});
    // The suggested name is built from the field as it stands at the export, not from the name the
    // window opened with.
    QCOMPARE(answer.requests[0].suggestedName, std::string("A-3 复测-土壤物理性质计算报告.pdf"));
    const QString page = LaidOutText(path);
    QVERIFY2(page.contains("样品名称：A-3 复测"), qPrintable(page.left(600)));
    for (const auto& [label, value] : {std::pair<QString, QString>{"深度", "0–10 cm"},
                                       {"采样日期", "2026-03-05"},
                                       {"操作者", "王工"}}) {
      QVERIFY2(page.contains(RowOf(label, value)), qPrintable(label + "\n" + page.left(600)));
    }
    // The footer's parts are matched in their order on one page: the page number, the file's name
    // and the maker's line. The dot in the file's name is escaped, so it stands for itself.
    QVERIFY(page.contains(QRegularExpression("第 1 页，共 1 页\\s+报告\\.pdf\\s+由 Quorvel")));
    QVERIFY(m_session->Log().messages.empty());
  }

  // Without u the chain has not been run to its end: 导出报告 says so and
  // neither asks for a file nor writes one.
  void exportWithoutAResultRefuses_data() {
    QTest::addColumn<QString>("permeability");
    QTest::addColumn<bool>("anyResult");  // the steps before u were run
    QTest::newRow("nothing computed") << "" << false;
    QTest::newRow("every step but u") << "" << true;
    QTest::newRow("u of blanks only") << "   " << true;
  }
  // Presses 导出报告 on a sample without u and expects a single warning, no question for a file and an
  // empty directory. The window must stay open so the user can go back and compute.
  void exportWithoutAResultRefuses() {
    QFETCH(QString, permeability);
    QFETCH(bool, anyResult);
    calc::SampleTexts texts;
    if (anyResult) texts = ReadmeSampleTexts();
    // Set after the README sample has been taken over, since that sample brings a u of its own.
    texts.permeability = permeability.toStdString();
    QTemporaryDir out;
    // The answer holds a usable path, so if the window did ask, a file would be written and both
    // checks below would fail.
    SaveFileAnswer answer(out.filePath("报告.pdf"));
    CTheoryCurvesDlg curves(texts, calc::SampleDetails{"A-3", "", "", "", "", "", "", ""});
    curves.Create();
    Click(curves, IDC_EXPORT_REPORT);
    QVERIFY(answer.requests.empty());
    QCOMPARE(m_session->Log().messages.size(), std::size_t{1});
    QCOMPARE(m_session->Log().messages[0].type & MB_ICONMASK, MB_ICONWARNING);
    QVERIFY2(QString::fromStdString(m_session->Log().messages[0].text).startsWith("没有可导出的结果：请先完成计算"),
             m_session->Log().messages[0].text.c_str());
    QVERIFY(QDir(out.path()).isEmpty());
    QVERIFY(curves.isVisible());
  }

  // The report carries the pore-water results the 重力水 window showed as
  // it last closed, all nine of them; a window closed with rows left, or
  // opened again and closed untouched, leaves the report without them.
  void theReportCarriesTheLastPoreWaterResults_data() {
    // Each row says how many of the eight buttons are pressed and what happens before the export.
    // The last column tells whether the pore-water results are then still those of the sample in
    // the main window.
    QTest::addColumn<int>("rowsComputed");
    QTest::addColumn<bool>("openedAgain");
    QTest::addColumn<int>("thenPressed");  // a main-window button pressed afterwards; 0: none
    QTest::addColumn<bool>("carried");
    QTest::newRow("every row computed") << 8 << false << 0 << true;
    QTest::newRow("closed with the water rows left") << 5 << false << 0 << false;
    QTest::newRow("computed, then opened again and closed") << 8 << true << 0 << false;
    QTest::newRow("computed, then the next sample's porosity run") << 8 << false << IDC_CALC_POROSITY << false;
    QTest::newRow("computed, then the composition sum again") << 8 << false << IDC_CALC_COMPOSITION_SUM << false;
    // The permeability run is the one later button here that leaves the results in place; running
    // the porosity or the composition sum drops them.
    QTest::newRow("computed, then the permeability run again") << 8 << false << IDC_CALC_PERMEABILITY << true;
  }
  // Computes in the pore-water window, notes its nine fields, does what the row asks for and
  // exports the report. The results must then be on the page either all or not at all.
  void theReportCarriesTheLastPoreWaterResults() {
    QFETCH(int, rowsComputed);
    QFETCH(bool, openedAgain);
    QFETCH(int, thenPressed);
    QFETCH(bool, carried);
    CMainCalcDlg& d = RunChain();
    QStringList results;
    WhenModalOpens([&](QWidget* modal) {
      auto* pore = dynamic_cast<CPoreWaterDlg*>(modal);
      QVERIFY(pore != nullptr);
      for (int id : {IDC_GRAVITY_WATER_CAPACITY, IDC_CAPILLARY_WATER_CAPACITY, IDC_INEFFECTIVE_WATER_CAPACITY}) {
        TypeInto(*pore, id, "2500");
      }
      for (int i = 0; i < rowsComputed; ++i) Click(*pore, kPoreButtons[i]);
      // Read before the window closes, after which its fields are no longer there to ask. Rows
      // that were not computed are noted as well, so the list has one entry per field in any case.
      for (const auto& [id, name] : kPoreResults) results << Text(*pore, id);
      pore->close();
    });
    Click(d, IDC_PORE_WATER);
    // Also shows that the handler ran to its end, and makes the index into the list in the last
    // loop valid.
    QCOMPARE(results.size(), qsizetype{9});
    if (openedAgain) {
      WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->close(); });
      Click(d, IDC_PORE_WATER);
    }
    if (thenPressed != 0) Click(d, thenPressed);

    QTemporaryDir out;
    const QString path = out.filePath("报告.pdf");
    SaveFileAnswer answer(path);
    WhenModalOpens([&](QWidget* modal) {
      Click(static_cast<CDialog&>(*modal), IDC_EXPORT_REPORT);
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    const QString page = LaidOutText(path);
    QVERIFY(page.contains("土壤物理性质计算报告"));
    QCOMPARE(page.contains("孔隙类型与土壤水分类型"), carried);
    for (std::size_t i = 0; i < std::size(kPoreResults); ++i) {
      const QString name = QString::fromUtf8(kPoreResults[i].second);
      if (carried) {
        // An empty value would leave RowOf looking for little more than the label, so a result
        // that was never computed could pass.
        QVERIFY2(!results[qsizetype(i)].isEmpty(), qPrintable(name));
        QVERIFY2(page.contains(RowOf(name, results[qsizetype(i)])), qPrintable(name));
      } else {
        QVERIFY2(!page.contains(name), qPrintable(name));
      }
    }
    QVERIFY(m_session->Log().messages.empty());
  }

 private:
  // Brings the session's main window to a finished README sample by typing and clicking as a user
  // would. The order is that of the chain: the densities come before the porosity, the nine
  // percents before their sum, and the permeability last, since each step works on what the
  // earlier ones have left in the fields.
  CMainCalcDlg& RunChain() {
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_PARTICLE_DENSITY, "2.65");
    TypeInto(d, IDC_BULK_DENSITY, "1.25");
    Click(d, IDC_CALC_POROSITY);
    Click(d, IDC_CALC_COEFFICIENT_A);
    Click(d, IDC_CALC_PERMEABLE_SHARE);
    for (std::size_t i = 0; i < kPercents.size(); ++i)
      TypeInto(d, kCompositionClasses[i].percentId, kPercents[i]);
    // The last percent is still being edited when the loop ends. Moving the focus on finishes that
    // entry before the sum is computed.
    LeaveWithTab(d);
    Click(d, IDC_CALC_COMPOSITION_SUM);
    Click(d, IDC_CALC_PERMEABILITY);
    return d;
  }

  // Compares the charts with the main window they were opened from. A failed check returns from
  // this function and not from the caller, so the handler goes on to its Escape and the modal
  // window is closed even then.
  static void CheckCharts(CDialog& d, CTheoryCurvesDlg& curves) {
    const calc::SampleTexts chain = ReadmeSampleTexts();
    const std::pair<int, std::string> shown[] = {{IDC_POROSITY, chain.porosity},
                                                 {IDC_EPSILON, chain.epsilon},
                                                 {IDC_DELTA, chain.delta},
                                                 {IDC_BETA, chain.beta},
                                                 {IDC_GAMMA, chain.gamma},
                                                 {IDC_COEFFICIENT_A, chain.coefficientA},
                                                 {IDC_KMAX, chain.kmax},
                                                 {IDC_PERMEABLE_SHARE, chain.permeableShare},
                                                 {IDC_COMPOSITION_SUM, chain.compositionSum},
                                                 {IDC_PERMEABILITY, chain.permeability}};
    // Comes first, because the numbers expected further down, such as six permeable bands, hold
    // for this sample alone.
    for (const auto& [id, text] : shown) QCOMPARE(Text(d, id), QString::fromStdString(text));
    for (TheoryChart which : kTheoryCharts)
      QVERIFY2(curves.Notes(which).isEmpty(), qPrintable(curves.Notes(which).join("|")));

    QChart* porosity = curves.Chart(TheoryChart::Porosity);
    int curvesSeen = 0;
    const auto grid = calc::PorosityCurves();
    for (QAbstractSeries* s : porosity->series()) {
      // The ε curves are the series without an object name; the sample's own marks have one and
      // are checked afterwards.
      if (!s->objectName().isEmpty()) continue;
      // The curves have to come in the order in which the calculation lists them, as they are
      // paired by position.
      const auto& expected = grid[static_cast<std::size_t>(curvesSeen++)];
      QCOMPARE(s->name(), QString("ε %1%").arg(expected.epsilon));
      const QList<QPointF> points = qobject_cast<QXYSeries*>(s)->points();
      QCOMPARE(points.size(), qsizetype{51});
      QCOMPARE(points[45], QPointF(expected.points[45].x, expected.points[45].y));
    }
    // Without this count the loop above would also pass over a chart that has no curves at all.
    QCOMPARE(curvesSeen, 50);
    const double k = Value(d, IDC_POROSITY);
    // Rules out a field that was read as 0 or only in part, which the comparison with the line
    // could not tell if both were wrong alike.
    QVERIFY(k > 52.8 && k < 52.9);
    for (const QPointF& p : Named(porosity, kPorosityLine)->points()) QCOMPARE(p.y(), k);
    const int epsilon = Text(d, IDC_EPSILON).toInt();
    const int beta = Text(d, IDC_BETA).toInt();
    const QList<QPointF> combination = Named(porosity, kCombinationPoint)->points();
    QCOMPARE(combination.size(), qsizetype{1});
    // The point's height is worked out from the four whole percents in the fields, not taken from
    // the porosity field: the combination's theoretical porosity lies near the sample's K% and
    // need not equal it.
    QCOMPARE(combination[0], QPointF(beta, calc::TheoreticalPorosity(epsilon, Text(d, IDC_DELTA).toInt(),
                                                                     beta, Text(d, IDC_GAMMA).toInt())));

    QChart* kmax = curves.Chart(TheoryChart::Kmax);
    const QList<QPointF> table = Named(kmax, kKmaxTableCurve)->points();
    QCOMPARE(table.size(), qsizetype{51});
    for (std::size_t r = 0; r < calc::KmaxTable.size(); ++r) {
      QCOMPARE(table[static_cast<qsizetype>(r)],
               QPointF(calc::KmaxTable[r].coefficientA, calc::KmaxTable[r].kmax));
    }
    for (const QPointF& p : Named(kmax, kCoefficientLine)->points())
      QCOMPARE(p.x(), Value(d, IDC_COEFFICIENT_A));
    for (const QPointF& p : Named(kmax, kKmaxLine)->points()) QCOMPARE(p.y(), Value(d, IDC_KMAX));
    QCOMPARE(Named(kmax, kKmaxPoint)->points().value(0),
             QPointF(Value(d, IDC_COEFFICIENT_A), Value(d, IDC_KMAX)));

    QChart* grading = curves.Chart(TheoryChart::Grading);
    const QList<QPointF> finer = Named(grading, kGradingCurve)->points();
    // The percents are added up from the finest class: 5, then 5 + 10 = 15, 25, 45, 65, 85, 95 and
    // 100. Nine classes have eight boundaries between them, so the coarsest, which has no upper
    // one, adds no point.
    const std::array<double, 8> expectedFiner = {5, 15, 25, 45, 65, 85, 95, 100};
    QCOMPARE(finer.size(), qsizetype{8});
    for (std::size_t b = 0; b < expectedFiner.size(); ++b) {
      QCOMPARE(finer[static_cast<qsizetype>(b)], QPointF(calc::kClassBoundariesMm[b], expectedFiner[b]));
    }
    for (const QPointF& p : Named(grading, kLambdaIjLine)->points())
      QCOMPARE(p.y(), Value(d, IDC_PERMEABLE_SHARE));
    // One line for each of the eight boundaries, whatever the composition is.
    QCOMPARE(CountNamed(grading, kClassBoundary), 8);
    // λij 86.4482 crosses in "0.5～0.25mm" (cumulative 85 before it, 95 with
    // it); "<0.001mm" is left out: five whole classes and the crossing one.
    QCOMPARE(CountNamed(grading, kPermeableBand), 6);
  }
};

// Makes the program's main with a QApplication, which widgets need. The include after it brings in
// the code moc makes for this class; it is needed because the class with Q_OBJECT stands in a
// source file and not in a header.
QTEST_MAIN(TheoryCurvesTest)
#include "theory_curves_test.moc"
