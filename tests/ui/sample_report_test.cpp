// The one-page report written without any window, as a batch writes it,
// read back with poppler's tools: one A4 page, every text searchable, what a
// lab files (the program, the details, u in other units, the method, the
// pore-water results, the texture classes and grading figures, the footer),
// the Chinese fonts embedded, and a clear failure when the file cannot be
// made.
#include "ui/sample_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "calc/uncertainty_text.h"
#include "tests/ui/pdf_reading.h"
#include "tests/ui/readme_sample.h"

using namespace uitest;

namespace {

// A report of a named sample, made at a fixed time.
SampleReport ReportOf(const std::string& name, const calc::SampleTexts& texts) {
  SampleReport report;
  report.details.name = name;
  report.dateTime = "2026-12-21 01:30";
  report.texts = texts;
  return report;
}

// Classes that add up to some other total than 100 %, with results never
// computed.
calc::SampleTexts SampleOfClasses(const std::array<std::string, calc::kSizeClasses>& classes) {
  calc::SampleTexts t;
  t.particleDensity = "2.7";
  t.bulkDensity = "1.35";
  t.classPercents = classes;
  t.porosity = "50.0000%";
  return t;
}

// Over 100 % in all.
calc::SampleTexts OverfullSample() { return SampleOfClasses({"20", "25", "30", "20", "20", "10", "10", "5", "5"}); }

std::vector<std::string> ShownTexts(const calc::SampleTexts& t) {
  std::vector<std::string> texts = {
      t.particleDensity, t.bulkDensity,  t.porosity, t.epsilon,        t.delta,          t.beta,
      t.gamma,           t.coefficientA, t.kmax,     t.permeableShare, t.compositionSum, t.permeability};
  texts.insert(texts.end(), t.classPercents.begin(), t.classPercents.end());
  std::erase(texts, std::string());
  return texts;
}

// The page's text as it is laid out, a table's label and value on one line.
QString LaidOutText(const QString& path) {
  return PopplerOutput("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
}

// Writes the report to path and reads it back as its laid-out text; the
// checks fail unless it is written whole on one page.
void WriteOnePage(const SampleReport& report, const QString& path, QString& page) {
  const auto failure = WriteSampleReport(report, path.toStdString());
  QVERIFY2(!failure, failure ? failure->c_str() : "");
  QVERIFY(PopplerOutput("pdfinfo", {path}).contains(QRegularExpression("Pages:\\s+1\\n")));
  page = LaidOutText(path);
}

// The page as poppler draws it.
QImage PageImage(const QTemporaryDir& dir, const ReportPdf& pdf) {
  if (pdf.failure) return {};
  QFile file(dir.filePath("page.pdf"));
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf.bytes) != pdf.bytes.size()) return {};
  file.close();
  const QString image = dir.filePath("page");
  PopplerOutput("pdftoppm", {"-r", "100", "-png", "-singlefile", file.fileName(), image});
  return QImage(image + ".png");
}

// Nine distinct values, so that one shown under another's name is caught.
calc::PoreWaterTexts PoreWaterResults() {
  return {"62.1186", "71.8571", "1796.4276", "19.7500", "22.8460", "571.1502", "5.0000", "5.7838", "144.5952"};
}

// The pore-water results under their names, as the report shows them.
std::vector<std::pair<QString, QString>> PoreWaterShown(const calc::PoreWaterTexts& p) {
  return {{"λ空 (%)", QString::fromStdString(p.airShare)},
          {"λ空百分数 (%)", QString::fromStdString(p.airPercentage)},
          {"重力水 (Kg)", QString::fromStdString(p.gravityWater)},
          {"λ毛 (%)", QString::fromStdString(p.capillaryShare)},
          {"λ毛百分数 (%)", QString::fromStdString(p.capillaryPercentage)},
          {"毛细管水 (Kg)", QString::fromStdString(p.capillaryWater)},
          {"λ无 (%)", QString::fromStdString(p.ineffectiveShare)},
          {"λ无百分数 (%)", QString::fromStdString(p.ineffectivePercentage)},
          {"无效水 (Kg)", QString::fromStdString(p.ineffectiveWater)}};
}

// A label and its value on one line of the laid-out page.
QRegularExpression RowOf(const QString& label, const QString& value) {
  return QRegularExpression(QRegularExpression::escape(label) + "\\s+" + QRegularExpression::escape(value) +
                            "(\\s|$)");
}

// The texture section's labels with the texts SampleTextureOf gives the
// sample, as the laid-out page pairs them.
std::pair<QString, QString> KachinskyShown(const calc::SampleTexts& texts, calc::KachinskySoilType type) {
  return {"卡庆斯基制（" + QString::fromUtf8(calc::SoilTypeName(type)) + "）",
          QString::fromStdString(calc::SampleTextureOf(texts.classPercents, type).kachinsky)};
}
std::vector<std::pair<QString, QString>> TextureShown(const calc::SampleTexts& texts, calc::KachinskySoilType type) {
  const calc::SampleTexture t = calc::SampleTextureOf(texts.classPercents, type);
  const auto q = [](const std::string& text) { return QString::fromStdString(text); };
  const calc::GradingTexts& f = t.figures;
  return {{"美国制", q(t.usda)},
          {"国际制", q(t.isss)},
          KachinskyShown(texts, type),
          {"中国制", q(t.china)},
          {"d10（mm）", q(f.d10)},
          {"d30（mm）", q(f.d30)},
          {"d50（mm）", q(f.d50)},
          {"d60（mm）", q(f.d60)},
          {"Cu", q(f.cu)},
          {"Cc", q(f.cc)},
          {"物理性黏粒（%）", q(f.physicalClay)},
          {"石砾（%）", q(f.gravel)}};
}

// The README sample's uncertainty, from a short run.
calc::UncertaintyResults ReadmeUncertainty() {
  calc::UncertaintyInput input;
  input.measured = {"2.65", "1.25", {"0", "5", "10", "20", "20", "20", "10", "10", "5"}, std::nullopt};
  input.trials = 2000;
  return *calc::RunUncertainty(input).results;
}

// A text with its blanks and line breaks taken out, so that a sentence
// wrapped over two lines is still found whole.
QString Unwrapped(QString text) { return text.remove(QRegularExpression("\\s")); }

}  // namespace

Q_DECLARE_METATYPE(calc::SampleTexts)
Q_DECLARE_METATYPE(calc::KachinskySoilType)
Q_DECLARE_METATYPE(calc::SampleDetails)
Q_DECLARE_METATYPE(std::optional<calc::PoreWaterTexts>)

class SampleReportTest : public QObject {
  Q_OBJECT

 private slots:
  void onePageWithEveryText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<calc::SampleTexts>("texts");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("hint");  // under the grading chart
    QTest::newRow("a lab sample") << "北坡 3 号 (A)" << ReadmeSampleTexts() << "100" << "";
    QTest::newRow("overfull, with no results")
        << "" << OverfullSample() << "145"
        << "九个径级的机械组成合计 145.0%，不是 100%。";
    QTest::newRow("short of 100 by more than the tolerance")
        << "短缺" << SampleOfClasses({"0", "5", "10", "20", "20", "20", "10", "5", "9.25"}) << "99.25"
        << "九个径级的机械组成合计 99.2%，不是 100%。";
    QTest::newRow("within the tolerance of 100")
        << "近似" << SampleOfClasses({"0", "5", "10", "20", "20", "20", "10", "10", "5.5"}) << "100.5" << "";
  }
  void onePageWithEveryText() {
    QFETCH(QString, name);
    QFETCH(calc::SampleTexts, texts);
    QFETCH(QString, total);
    QFETCH(QString, hint);
    QTemporaryDir dir;
    const QString path = dir.filePath("样品报告.pdf");
    const auto failure =
        WriteSampleReport(ReportOf(name.toStdString(), texts), path.toStdString());
    QVERIFY2(!failure, failure ? failure->c_str() : "");

    const QString info = PopplerOutput("pdfinfo", {path});
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
    QVERIFY2(info.contains("(A4)"), qPrintable(info));

    const QString text = PdfText(path);
    QVERIFY(text.contains("土壤物理性质计算报告"));
    QVERIFY(text.contains(name.isEmpty() ? QString("—") : name));
    QVERIFY(text.contains("2026-12-21 01:30"));
    for (const std::string& shown : ShownTexts(texts)) {
      QVERIFY2(text.contains(QString::fromStdString(shown)), shown.c_str());
    }
    QVERIFY(LaidOutText(path).contains(QRegularExpression("机械组成合计（%）\\s+" + total + "\\s")));
    // The charts are drawn as text too: their titles are searchable.
    for (const char* title : {"理论孔隙度曲线", "A–Kmax 曲线", "颗粒级配曲线"}) {
      QVERIFY2(text.contains(QString::fromUtf8(title)), title);
    }
    // The hint follows the grading chart's own texts; without one the
    // report says nothing of a total that is not 100.
    if (hint.isEmpty()) {
      QVERIFY2(!text.contains("不是 100%"), qPrintable(text));
    } else {
      const qsizetype at = text.indexOf(hint);
      QVERIFY2(at >= 0, qPrintable(text));
      QVERIFY2(at > text.lastIndexOf("颗粒级配曲线"), qPrintable(text));
    }
  }

  // What a lab files beside the results: the program that made the report
  // and when, the sample's details, u in the units reports and models use,
  // the method's constants, the pore-water results when there are any, and
  // the footer under everything else.
  void statesWhatALabFiles_data() {
    QTest::addColumn<calc::SampleDetails>("details");
    QTest::addColumn<QString>("depth");  // as the report writes it
    QTest::addColumn<QString>("permeability");
    QTest::addColumn<QStringList>("otherUnits");  // cm·h⁻¹, cm·d⁻¹, m·s⁻¹
    QTest::addColumn<std::optional<calc::PoreWaterTexts>>("poreWater");
    const QStringList readmeUnits = {"42.0714", "1009.7136", "1.17e-04"};
    QTest::newRow("every detail, with the pore-water results")
        << calc::SampleDetails{"北坡 3 号", "0", "10", "2026-03-05", "王工", "雨后，林下", "", ""} << "0–10 cm"
        << "7.0119" << readmeUnits << std::optional(PoreWaterResults());
    QTest::newRow("no details, no pore-water results")
        << calc::SampleDetails{} << "—" << "7.0119" << readmeUnits << std::optional<calc::PoreWaterTexts>();
    QTest::newRow("one depth, and a u that is no number")
        << calc::SampleDetails{"B-7", "20", "", "", "", "", "", ""} << "上界 20 cm"
        << "x" << QStringList{"—", "—", "—"} << std::optional<calc::PoreWaterTexts>();
  }
  void statesWhatALabFiles() {
    QFETCH(calc::SampleDetails, details);
    QFETCH(QString, depth);
    QFETCH(QString, permeability);
    QFETCH(QStringList, otherUnits);
    QFETCH(std::optional<calc::PoreWaterTexts>, poreWater);
    calc::SampleTexts texts = ReadmeSampleTexts();
    texts.permeability = permeability.toStdString();
    SampleReport report = ReportOf(details.name, texts);
    report.details = details;
    report.poreWater = poreWater;
    report.fileName = "北坡-报告.pdf";
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QString page;
    WriteOnePage(report, path, page);
    if (QTest::currentTestFailed()) return;

    QVERIFY2(page.contains(QRegularExpression("Quorvel " QUORVEL_VERSION "\\s+生成时间：2026-12-21 01:30")),
             qPrintable(page.left(400)));
    const auto orDash = [](const std::string& text) {
      return text.empty() ? QString("—") : QString::fromStdString(text);
    };
    QVERIFY(page.contains("样品名称：" + orDash(details.name)));
    const std::pair<QString, QString> shownDetails[] = {{"深度", depth},
                                                        {"采样日期", orDash(details.samplingDate)},
                                                        {"操作者", orDash(details.operatorName)}};
    for (const auto& [label, value] : shownDetails) QVERIFY2(page.contains(RowOf(label, value)), qPrintable(label));
    QVERIFY(page.contains("备注：" + orDash(details.remark)));

    QVERIFY(page.contains(RowOf("土壤渗透率 u（mm·min⁻¹）", permeability)));
    const QString units[] = {"cm·h⁻¹", "cm·d⁻¹", "m·s⁻¹"};
    for (int i = 0; i < 3; ++i) {
      QVERIFY2(page.contains(RowOf("土壤渗透率 u（" + units[i] + "）", otherUnits[i])), qPrintable(units[i]));
    }
    for (const char* constant : {"m = H = 5", "g = 981", "t = 60 s", "ν = 0.0131", "π = 3.1416"}) {
      QVERIFY2(page.contains(QString::fromUtf8(constant)), constant);
    }

    for (const auto& [name, value] : PoreWaterShown(PoreWaterResults())) {
      if (poreWater) {
        QVERIFY2(page.contains(RowOf(name, value)), qPrintable(name));
      } else {
        QVERIFY2(!page.contains(name), qPrintable(name));
      }
    }
    QCOMPARE(page.contains("孔隙类型与土壤水分类型"), poreWater.has_value());

    const QRegularExpression footer("第 1 页，共 1 页\\s+北坡-报告\\.pdf\\s+由 Quorvel " QUORVEL_VERSION " 生成\\s*$");
    QVERIFY2(page.contains(footer), qPrintable(page.right(300)));
  }

  // A remark is free text: however long, it keeps to its lines and the
  // page keeps its charts and its footer.
  void aLongRemarkLeavesThePageWhole() {
    SampleReport report = ReportOf("长备注", ReadmeSampleTexts());
    report.details.remark = QString("林下表层有枯落物，").repeated(40).toStdString();
    report.poreWater = PoreWaterResults();
    report.fileName = "r.pdf";
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QString page;
    WriteOnePage(report, path, page);
    if (QTest::currentTestFailed()) return;
    QVERIFY(page.contains("备注：林下表层有枯落物"));
    QVERIFY(page.contains(RowOf("无效水 (Kg)", "144.5952")));
    for (const char* title : {"理论孔隙度曲线", "A–Kmax 曲线", "颗粒级配曲线"}) {
      QVERIFY2(page.contains(QString::fromUtf8(title)), title);
    }
    QVERIFY(page.contains(QRegularExpression("由 Quorvel " QUORVEL_VERSION " 生成\\s*$")));
  }

  void chineseFontsAreEmbedded() {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QVERIFY(!WriteSampleReport(ReportOf("样品", ReadmeSampleTexts()), path.toStdString()));
    const QStringList lines = PopplerOutput("pdffonts", {path}).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() > 2, qPrintable(lines.join('\n')));
    int cidFonts = 0;
    for (const QString& line : lines.mid(2)) {  // after the two heading lines
      QVERIFY2(!line.contains("Type 3"), qPrintable(line));
      // The columns after the type: encoding, emb, sub, uni, object id.
      const QStringList columns = line.split(' ', Qt::SkipEmptyParts);
      QVERIFY2(columns.size() >= 6 && columns[columns.size() - 5] == "yes", qPrintable(line));
      cidFonts += line.contains("CID");
    }
    QVERIFY(cidFonts > 0);
  }

  void failureIsToldAndNothingIsLeft_data() {
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing folder") << "no/such/folder/r.pdf";
    QTest::newRow("a folder") << "folder";
  }
  void failureIsToldAndNothingIsLeft() {
    QFETCH(QString, relative);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString path = dir.filePath(relative);
    const auto failure = WriteSampleReport(ReportOf("样品", ReadmeSampleTexts()), path.toStdString());
    QVERIFY(failure.has_value());
    QVERIFY2(QString::fromStdString(*failure).startsWith("无法写入报告 " + path), failure->c_str());
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"folder"});
    QVERIFY(QDir(dir.filePath("folder")).isEmpty());
  }

  // The batch places the file itself: the PDF is made in memory, and
  // nothing is written meanwhile.
  void thePdfIsMadeInMemory() {
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    const ReportPdf pdf = SampleReportPdf(ReportOf("内存里的报告", ReadmeSampleTexts()));
    QVERIFY2(!pdf.failure, pdf.failure ? pdf.failure->c_str() : "");
    QVERIFY(pdf.bytes.startsWith("%PDF-"));
    QVERIFY(QDir(dir.path()).isEmpty());
    QFile file(dir.filePath("r.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(pdf.bytes), pdf.bytes.size());
    file.close();
    QVERIFY(PopplerOutput("pdfinfo", {file.fileName()}).contains(QRegularExpression("Pages:\\s+1\\n")));
    QVERIFY(PdfText(file.fileName()).contains("内存里的报告"));
  }

  // The batch draws report after report with one drawer, which keeps its
  // three charts, the porosity chart's curves and the Kmax table, and
  // changes only the sample's series: each page is drawn as it would be
  // alone, whatever came before it.
  void aDrawersReportsAreThoseDrawnAlone() {
    // Moved in: GCC 12 warns falsely about a literal assigned to a string.
    calc::SampleTexts sameWidth = ReadmeSampleTexts();
    sameWidth.porosity = std::string("53.6907%");
    sameWidth.beta = std::string("80");
    sameWidth.gamma = std::string("20");
    calc::SampleTexts offAxis = ReadmeSampleTexts();
    offAxis.porosity = std::string("80.0000%");
    offAxis.epsilon = std::string("7");
    offAxis.delta = std::string("93");
    offAxis.coefficientA = std::string("0.9");
    calc::SampleTexts noLambda = ReadmeSampleTexts();
    noLambda.permeableShare = std::string("x");
    // Smaller charts under the pore-water results and a long remark.
    SampleReport crowded = ReportOf("a crowded page: smaller charts", ReadmeSampleTexts());
    crowded.details.remark = QString("林下表层有枯落物，").repeated(40).toStdString();
    crowded.poreWater = PoreWaterResults();
    const SampleReport reports[] = {
        ReportOf("a lab sample", ReadmeSampleTexts()),
        ReportOf("other marks, a key as wide", sameWidth),
        ReportOf("overfull, with no results: a hint under the grading chart", OverfullSample()),
        ReportOf("K% and A beyond their axes, another combination", offAxis),
        ReportOf("no grading curve", SampleOfClasses({"0", "0", "0", "0", "0", "0", "0", "0", "0"})),
        ReportOf("a λij that is no number: no permeable classes", noLambda),
        crowded,
        ReportOf("the lab sample again", ReadmeSampleTexts()),
    };
    QTemporaryDir dir;
    SampleReportDrawer drawer;
    for (const SampleReport& report : reports) {
      const char* name = report.details.name.c_str();
      const QImage kept = PageImage(dir, drawer.Draw(report));
      const QImage alone = PageImage(dir, SampleReportPdf(report));
      QVERIFY2(!kept.isNull() && kept == alone, name);
    }
  }

  // The texture section: each system's class and each grading figure
  // under its own label, as SampleTextureOf gives them, how they were read,
  // and the sample's 提示 when it has one; however full the page, it stays
  // one page and no text on it is cut short.
  void texturePerSample_data() {
    QTest::addColumn<calc::SampleTexts>("texts");
    QTest::addColumn<bool>("crowded");       // pore-water results and a long remark too
    QTest::addColumn<bool>("undetermined");  // no curve: 未定 in every field
    QTest::addColumn<bool>("hinted");        // the sample has a 提示
    QTest::newRow("the README sample") << ReadmeSampleTexts() << false << false << false;
    QTest::newRow("with gravel, adding up to 100")
        << SampleOfClasses({"12", "8", "10", "20", "20", "10", "10", "5", "5"}) << false << false << true;
    QTest::newRow("overfull, with gravel") << OverfullSample() << false << false << true;
    QTest::newRow("short of 100, with gravel, on a crowded page")
        << SampleOfClasses({"12", "8", "10", "20", "20", "10", "10", "5", "3.25"}) << true << false << true;
    QTest::newRow("every class 0: no curve") << SampleOfClasses({"0", "0", "0", "0", "0", "0", "0", "0", "0"})
                                             << false << true << true;
    QTest::newRow("a class below 0, on a crowded page: no curve")
        << SampleOfClasses({"0", "5", "10", "20", "20", "20", "10", "20", "-5"}) << true << true << true;
  }
  void texturePerSample() {
    QFETCH(calc::SampleTexts, texts);
    QFETCH(bool, crowded);
    QFETCH(bool, undetermined);
    QFETCH(bool, hinted);
    SampleReport report = ReportOf("质地", texts);
    if (crowded) {
      report.details.remark = QString("林下表层有枯落物，").repeated(40).toStdString();
      report.poreWater = PoreWaterResults();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QString page;
    WriteOnePage(report, path, page);
    if (QTest::currentTestFailed()) return;

    QVERIFY(page.contains("质地与级配"));
    for (const auto& [label, value] : TextureShown(texts, calc::kDefaultSoilType)) {
      if (undetermined) QCOMPARE(value, QString::fromUtf8(calc::kUndetermined));
      QVERIFY2(page.contains(RowOf(label, value)), qPrintable(label + " " + value));
    }
    const QString flowing = Unwrapped(PdfText(path));
    QVERIFY(flowing.contains(Unwrapped(QString::fromUtf8(calc::kInterpolationNote))));
    // The hint is the section's, between it and the method.
    const std::string hint = calc::SampleTextureOf(texts.classPercents).hint;
    QCOMPARE(!hint.empty(), hinted);
    if (hinted) {
      const qsizetype at = flowing.indexOf(Unwrapped("提示：" + QString::fromStdString(hint)));
      QVERIFY2(at > flowing.indexOf("质地与级配"), qPrintable(flowing));
      QVERIFY2(at < flowing.indexOf("计算方法"), qPrintable(flowing));
    } else {
      QVERIFY(!page.contains("提示："));
    }
  }

  // The section takes its room from the charts: on the fullest page, with
  // the pore-water results and a long remark, every chart keeps its axis
  // labels, axis titles and keys whole (Qt cuts one short with "..." where
  // it lacks the room).
  void aFullPageCutsNoChartText_data() {
    QTest::addColumn<calc::SampleTexts>("texts");
    QTest::newRow("the README sample") << ReadmeSampleTexts();
    QTest::newRow("short of 100 by a long total, with gravel")
        << SampleOfClasses({"12", "8", "10", "20", "20", "10", "10", "5", "3.25"});
    QTest::newRow("no curve") << SampleOfClasses({"0", "0", "0", "0", "0", "0", "0", "0", "0"});
  }
  void aFullPageCutsNoChartText() {
    QFETCH(calc::SampleTexts, texts);
    SampleReport report = ReportOf("满页", texts);
    report.details.remark = QString("林下表层有枯落物，").repeated(40).toStdString();
    report.poreWater = PoreWaterResults();
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QString page;
    WriteOnePage(report, path, page);
    if (QTest::currentTestFailed()) return;
    for (const char* title : {"理论孔隙度曲线", "A–Kmax 曲线", "颗粒级配曲线", "质地与级配"}) {
      QVERIFY2(page.contains(QString::fromUtf8(title)), title);
    }
    QVERIFY2(!page.contains(QRegularExpression("\\.\\.\\.|…")), qPrintable(page));
  }

  // 卡庆斯基制 classes by the scale of the sample's soil type, and the line
  // names it; a physical clay of 42% lies in a different class on each scale.
  void textureByTheSoilType_data() {
    QTest::addColumn<calc::KachinskySoilType>("type");
    QTest::newRow("灰化土类") << calc::KachinskySoilType::Podzolic;
    QTest::newRow("草原土及红黄壤类, the default") << calc::KachinskySoilType::SteppeAndRedYellow;
    QTest::newRow("碱化及强碱化土类") << calc::KachinskySoilType::Solonetzic;
  }
  void textureByTheSoilType() {
    QFETCH(calc::KachinskySoilType, type);
    const calc::SampleTexts texts = SampleOfClasses({"0", "5", "8", "15", "15", "15", "17", "15", "10"});
    SampleReport report = ReportOf("土类", texts);
    report.soilType = type;
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QString page;
    WriteOnePage(report, path, page);
    if (QTest::currentTestFailed()) return;
    const auto [label, value] = KachinskyShown(texts, type);
    QVERIFY2(page.contains(RowOf(label, value)), qPrintable(label + " " + value));
    for (const calc::KachinskySoilType other : calc::kKachinskySoilTypes) {
      if (other == type) continue;
      const auto [otherLabel, otherValue] = KachinskyShown(texts, other);
      QVERIFY2(!page.contains(otherLabel), qPrintable(otherLabel));
      QVERIFY2(otherValue != value, "the scales give this sample one class");
    }
  }

  // With the Monte Carlo's results the page states each result with its
  // U and interval, the combination's probability and runner-up, M and
  // the seed; without them it says nothing of uncertainty.
  void statesTheUncertaintyWhenComputed_data() {
    QTest::addColumn<bool>("computed");
    QTest::newRow("computed") << true;
    QTest::newRow("not computed") << false;
  }
  void statesTheUncertaintyWhenComputed() {
    QFETCH(bool, computed);
    SampleReport report = ReportOf("北坡 3 号", ReadmeSampleTexts());
    const calc::UncertaintyResults results = ReadmeUncertainty();
    if (computed) report.uncertainty = results;
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QString page;
    WriteOnePage(report, path, page);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(page.contains("测量不确定度"), computed);
    QCOMPARE(page.contains("k = 2"), computed);
    if (!computed) return;
    for (std::size_t q = 0; q < calc::kUncertainCount; ++q) {
      const calc::StatedQuantity& quantity = calc::kStatedQuantities[q];
      const calc::StatedUncertainty stated =
          calc::StateUncertainty(results.results[q], ReadmeSampleTexts().*quantity.text);
      const QString expanded = QString::fromStdString(calc::ExpandedText(stated, quantity.unit));
      const QString interval = QString::fromStdString(calc::IntervalText(stated, ""));
      QVERIFY2(page.contains(QRegularExpression(QRegularExpression::escape(QString::fromUtf8(quantity.label)) +
                                                "\\s+" + QRegularExpression::escape(expanded) + "\\s+95% 区间 " +
                                                QRegularExpression::escape(interval))),
               qPrintable(quantity.label + QString(": ") + expanded + " " + interval + "\n" + page));
    }
    const QString unwrapped = Unwrapped(page);
    QVERIFY2(unwrapped.contains(Unwrapped(QString::fromStdString(calc::CombinationText(results)))), qPrintable(page));
    QVERIFY2(unwrapped.contains(Unwrapped(QString::fromStdString(calc::RunText(results)))), qPrintable(page));
  }

  // The fullest page, the uncertainty's section too, still cuts no chart text.
  void aFullPageWithTheUncertaintyCutsNoChartText() {
    SampleReport report = ReportOf("满页", ReadmeSampleTexts());
    report.details.remark = QString("林下表层有枯落物，").repeated(40).toStdString();
    report.poreWater = PoreWaterResults();
    report.uncertainty = ReadmeUncertainty();
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QString page;
    WriteOnePage(report, path, page);
    if (QTest::currentTestFailed()) return;
    for (const char* title : {"理论孔隙度曲线", "A–Kmax 曲线", "颗粒级配曲线", "质地与级配", "测量不确定度"}) {
      QVERIFY2(page.contains(QString::fromUtf8(title)), title);
    }
    QVERIFY2(!page.contains(QRegularExpression("\\.\\.\\.|…")), qPrintable(page));
    QVERIFY(page.contains(QRegularExpression("由 Quorvel " QUORVEL_VERSION " 生成\\s*$")));
  }

  void anEarlierReportIsReplacedWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QVERIFY(!WriteSampleReport(ReportOf("第一", ReadmeSampleTexts()), path.toStdString()));
    QVERIFY(!WriteSampleReport(ReportOf("第二", OverfullSample()), path.toStdString()));
    const QString text = PdfText(path);
    QVERIFY(text.contains("第二"));
    QVERIFY(!text.contains("第一"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"r.pdf"});
  }
};

QTEST_MAIN(SampleReportTest)
#include "sample_report_test.moc"
