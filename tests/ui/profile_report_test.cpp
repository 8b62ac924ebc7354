// A profile's report drawn without any window, as the batch draws it, read
// back with poppler's tools: one A4 page naming the horizons, the profile's
// figures as FiguresOfProfile gives them, its 说明 and its gaps and
// overlaps, and a sketch whose layers bear their texture class's colour in
// depth order, overlapping layers side by side.
#include "ui/profile_report.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <optional>
#include <span>

#include "base/number_text.h"
#include "calc/result_decimals.h"
#include "tests/ui/pdf_reading.h"

using namespace uitest;

namespace {

struct GivenLayer {
  std::string horizon, top, bottom;
  std::optional<double> porosity, permeableShare, permeability;  // none: not computed
  std::string textureClass;
};

calc::ProfileReportLayer ReportLayer(const GivenLayer& given) {
  calc::ProfileReportLayer layer;
  layer.layer = {given.horizon, given.top, given.bottom, given.porosity, given.permeability};
  layer.permeableShare = given.permeableShare;
  const auto text = [](const std::optional<double>& value, int decimals) {
    return value ? base::FormatFixed(*value, decimals) : std::string();
  };
  layer.porosityText = given.porosity ? text(given.porosity, calc::kPorosityDecimals) + "%" : "";
  layer.permeableShareText = text(given.permeableShare, 4);
  layer.permeabilityText = text(given.permeability, calc::kPermeabilityDecimals);
  layer.textureClass = given.porosity ? given.textureClass : "";
  return layer;
}

// The report of a profile of those layers, its figures as the batch makes them.
ProfileReport ReportOf(const std::string& name, const std::vector<GivenLayer>& given) {
  ProfileReport report;
  report.name = name;
  report.dateTime = "2026-12-21 01:30";
  report.fileName = "剖面-" + name + ".pdf";
  std::vector<calc::ProfileLayer> layers;
  for (const GivenLayer& layer : given) {
    report.layers.push_back(ReportLayer(layer));
    layers.push_back(report.layers.back().layer);
  }
  report.figures = calc::FiguresOfProfile(layers);
  return report;
}

// Written where poppler reads it; empty when it was not drawn.
QString Written(const QTemporaryDir& dir, const ProfileReport& report) {
  const ReportPdf pdf = ProfileReportPdf(report);
  if (pdf.failure) return {};
  const QString path = dir.filePath(QString::fromStdString(report.fileName));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf.bytes) != pdf.bytes.size()) return {};
  return path;
}

QImage PageImage(const QTemporaryDir& dir, const QString& pdf) {
  const QString image = dir.filePath("page");
  PopplerOutput("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, image});
  return QImage(image + ".png");
}

QColor ColourOf(const std::string& textureClass) {
  const calc::Rgb rgb = calc::UsdaClassColour(textureClass);
  return QColor(rgb.red, rgb.green, rgb.blue);
}

// The rows of the page above `above` where the colour fills a stretch of
// several pixels left of `leftOf` (a swatch of the key too), and where the
// stretch begins on the first of them; -1 for none.
struct Found {
  int firstRow = -1;
  int lastRow = -1;
  int firstColumn = -1;
};
Found Where(const QImage& image, const QColor& colour, int leftOf, int above = INT_MAX) {
  Found found;
  for (int y = 0; y < image.height() && y < above; ++y) {
    int run = 0;
    for (int x = 0; x < leftOf && x < image.width(); ++x) {
      run = image.pixelColor(x, y).rgb() == colour.rgb() ? run + 1 : 0;
      if (run == 8) {
        if (found.firstRow < 0) found.firstRow = y;
        found.lastRow = y;
        if (found.firstColumn < 0) found.firstColumn = x - 7;
        break;
      }
    }
  }
  return found;
}

const std::vector<GivenLayer> kLayersWithAGap = {
    {"Bt", "20", "45", 48.1481, 89.1608, 0.4989, "粉砂质壤土"},
    {"Ap", "0", "20", 52.8302, 86.4482, 7.0119, "砂质壤土"},
    {"C", "50", "80", 44.0299, 79.1805, 0.3887, "粉砂质黏壤土"},
};

}  // namespace

class ProfileReportTest : public QObject {
  Q_OBJECT

 private slots:
  // Whatever the profile, one page that names it, its horizons, its figures
  // as the profile's own computation gives them, the 说明 of what is
  // missing and each gap or overlap.
  void pageNamesTheLayersAndTheFigures_data() {
    QTest::addColumn<std::vector<GivenLayer>>("layers");
    QTest::addColumn<QStringList>("alsoShown");
    QTest::newRow("layers given out of order with a gap") << kLayersWithAGap << QStringList{"0–80 cm"};
    QTest::newRow("a profile lacking depths")
        << std::vector<GivenLayer>{{"A", "", "", 52.8302, 86.4482, 7.0119, "砂质壤土"},
                                   {"B", "10", "", 48.1481, 89.1608, 0.4989, "壤土"}}
        << QStringList{"说明：缺少深度：A、B", "剖面的层都缺少深度，不能按深度画出层次与曲线。"};
    QTest::newRow("a layer that lets no water through")
        << std::vector<GivenLayer>{{"A", "0", "10", 52.8302, 86.4482, 7.0119, "砂质壤土"},
                                   {"B", "10", "30", 40.0, 0.0, 0.0, "黏土"}}
        << QStringList{"u = 0 的层不能画在对数轴上，未画出：B。"};
    QTest::newRow("a layer not computed")
        << std::vector<GivenLayer>{{"A", "0", "10", 52.8302, 86.4482, 7.0119, "砂质壤土"},
                                   {"", "10", "30", std::nullopt, std::nullopt, std::nullopt, ""}}
        << QStringList{"说明：有未计算的层：10–30 cm"};
    QTest::newRow("overlapping layers")
        << std::vector<GivenLayer>{{"A", "0", "20", 52.8302, 86.4482, 7.0119, "砂质壤土"},
                                   {"B", "15", "30", 48.1481, 89.1608, 0.4989, "壤土"}}
        << QStringList{"层间：A 与 B 重叠 15–20 cm"};
  }
  void pageNamesTheLayersAndTheFigures() {
    QFETCH(std::vector<GivenLayer>, layers);
    QFETCH(QStringList, alsoShown);
    QTemporaryDir dir;
    const ProfileReport report = ReportOf("P1", layers);
    const QString pdf = Written(dir, report);
    QVERIFY(!pdf.isEmpty());
    QVERIFY(PopplerOutput("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
    const QString text = PdfText(pdf);
    QStringList expected = {"土壤剖面报告", "剖面：P1", "剖面-P1.pdf", "第 1 页，共 1 页"};
    for (std::size_t place = 0; place < report.layers.size(); ++place) {
      const calc::ProfileReportLayer& layer = report.layers[place];
      expected.push_back(QString::fromStdString(calc::LayerName(layer.layer, place)));
      for (const std::string* shown : {&layer.porosityText, &layer.permeableShareText, &layer.permeabilityText,
                                       &layer.textureClass}) {
        if (!shown->empty()) expected.push_back(QString::fromStdString(*shown));
      }
    }
    const calc::ProfileFigures& figures = report.figures;
    if (figures.porosity) {
      expected.push_back(QString::fromStdString(base::FormatFixed(*figures.porosity, calc::kPorosityDecimals)));
    }
    if (figures.permeability) {
      expected.push_back(
          QString::fromStdString(base::FormatFixed(*figures.permeability, calc::kPermeabilityDecimals)));
    }
    if (!figures.leastPermeable.empty()) expected.push_back(QString::fromStdString(figures.leastPermeable));
    // Each gap or overlap once, as the upper layer's note says it.
    for (std::size_t i = 0; i < figures.notes.size(); i += 2) {
      expected.push_back(QString::fromStdString(figures.notes[i].text));
      QVERIFY2(!text.contains(QString::fromStdString(figures.notes[i + 1].text)),
               qPrintable("said twice: " + QString::fromStdString(figures.notes[i + 1].text)));
    }
    expected += alsoShown;
    for (const QString& shown : expected) QVERIFY2(text.contains(shown), qPrintable(shown + " missing in:\n" + text));
  }

  // The sketch: each layer in its class's colour, the shallower above, a
  // gap between them, and the key beneath; a class no layer has is nowhere.
  void sketchColoursTheLayersInDepthOrder() {
    QTemporaryDir dir;
    const QImage page = PageImage(dir, Written(dir, ReportOf("P1", kLayersWithAGap)));
    QVERIFY(!page.isNull());
    const int sketchSide = page.width() / 3;
    const Found ap = Where(page, ColourOf("砂质壤土"), sketchSide);
    const Found bt = Where(page, ColourOf("粉砂质壤土"), sketchSide);
    const Found c = Where(page, ColourOf("粉砂质黏壤土"), sketchSide);
    for (const Found* found : {&ap, &bt, &c}) QVERIFY(found->firstRow >= 0);
    QVERIFY2(ap.firstRow < bt.firstRow && bt.firstRow < c.firstRow, "the layers in depth order");
    // 45–50 cm unsampled, a sixteenth of the 80 cm, far more than a border.
    const int btEnd = Where(page, ColourOf("粉砂质壤土"), sketchSide, c.firstRow).lastRow;
    QVERIFY2(c.firstRow - btEnd > (c.firstRow - ap.firstRow) / 20, "the gap left blank");
    QCOMPARE(Where(page, ColourOf("黏土"), page.width()).firstRow, -1);
  }

  // Overlapping layers stand side by side in the sketch, never one over
  // the other: both colours on the rows they share.
  void overlappingLayersStandSideBySide() {
    QTemporaryDir dir;
    const std::vector<GivenLayer> layers = {{"A", "0", "20", 52.8302, 86.4482, 7.0119, "砂质壤土"},
                                            {"B", "15", "30", 48.1481, 89.1608, 0.4989, "黏土"}};
    const QImage page = PageImage(dir, Written(dir, ReportOf("P1", layers)));
    QVERIFY(!page.isNull());
    const int sketchSide = page.width() / 3;
    const Found a = Where(page, ColourOf("砂质壤土"), sketchSide);
    const Found b = Where(page, ColourOf("黏土"), sketchSide);
    QVERIFY(a.firstRow >= 0 && b.firstRow >= 0);
    QVERIFY2(b.firstRow < a.lastRow, "B begins before A ends");
    QVERIFY2(b.firstColumn > a.firstColumn, "B in a lane of its own to the right");
  }
};

QTEST_MAIN(ProfileReportTest)
#include "profile_report_test.moc"
