// The calculator chain of the main window through its real widgets, with
// the results read back from the fields and from the workbooks.
#include <QtTest>

#include "base/number_text.h"
#include "calc/structure.h"
#include "res/resource_ids.h"
#include "res/composition_classes.h"
#include "store/workbook_statements.h"
#include "tests/ui/main_window_test_case.h"
#include "tests/ui/readme_sample.h"
#include "tests/ui/workbook_reading.h"
#include "ui/main_calc_dlg.h"
#include "ui/shared_composition.h"

using namespace uitest;

namespace {

constexpr char kExperiment[] = "实验数据.xls";
constexpr char kGrid[] = "实验数据二.xls";

// The value a grid cell holds once written with six decimals.
double Stored(double value) { return base::ParseNumber(base::FormatFixed(value, 6)); }

std::vector<xls::Row> ExpectedGridBlock() {
  const calc::PorosityGrid grid(0);
  std::vector<xls::Row> rows;
  for (int i = 1; i <= calc::kGridRows; ++i) {
    xls::Row row;
    for (double v : grid.RowPorosities(i)) row.push_back(xls::CellValue::Number(Stored(v)));
    rows.push_back(row);
  }
  return rows;
}

std::vector<xls::Row> DataRows(const QString& path) {
  std::vector<xls::Row> rows = ReadDataSheet(path);
  if (!rows.empty()) rows.erase(rows.begin());  // the header row
  return rows;
}

QStringList Structure(CDialog& d) {
  return {Text(d, IDC_EPSILON), Text(d, IDC_DELTA), Text(d, IDC_BETA), Text(d, IDC_GAMMA)};
}

}  // namespace

class CalculatorChainTest : public MainWindowTestCase {
  Q_OBJECT

 private slots:
  void startUpCreatesBothTables() {
    const auto experiment = ReadDataSheet(m_session->Dir().File(kExperiment));
    QCOMPARE(experiment.size(), std::size_t{1});
    const xls::Row header = {xls::CellValue::Text("参数"),         xls::CellValue::Text("土壤空隙度"),
                             xls::CellValue::Text("A值"),          xls::CellValue::Text("透水土粒数量"),
                             xls::CellValue::Text("土壤机械组成"), xls::CellValue::Text("土壤渗透率")};
    QVERIFY(experiment[0] == header);
    const auto grid = ReadDataSheet(m_session->Dir().File(kGrid));
    QCOMPARE(grid.size(), std::size_t{1});
    QCOMPARE(grid[0].size(), std::size_t{51});
    QVERIFY(grid[0].front() == xls::CellValue::Text("1"));
    QVERIFY(grid[0].back() == xls::CellValue::Text("51"));
  }

  void secondStartChangesNothing() {
    const QByteArray experiment = FileBytes(m_session->Dir().File(kExperiment));
    const QByteArray grid = FileBytes(m_session->Dir().File(kGrid));
    CMainCalcDlg second;
    second.Create();
    QCOMPARE(FileBytes(m_session->Dir().File(kExperiment)), experiment);
    QCOMPARE(FileBytes(m_session->Dir().File(kGrid)), grid);
    QVERIFY(m_session->Log().messages.empty());
  }

  void porosityRunSearchesAndRecordsTheGrid_data() {
    QTest::addColumn<QString>("particle");
    QTest::addColumn<QString>("bulk");
    QTest::addColumn<QStringList>("structure");
    QTest::newRow("typical densities, K 52.83%") << "2.65" << "1.25" << QStringList{"26", "74", "90", "10"};
    QTest::newRow("bulk density half the particle density") << "2.7" << "1.35" << QStringList{"28", "72", "66", "34"};
    QTest::newRow("a looser soil, K 53.85%") << "2.6" << "1.2" << QStringList{"10", "90", "34", "66"};
    QTest::newRow("first cell") << "2.65" << "1.2482" << QStringList{"2", "98", "0", "100"};
    QTest::newRow("low end") << "2.65" << "2.1" << QStringList{"100", "0", "0", "100"};
    QTest::newRow("high end") << "2.65" << "" << QStringList{"2", "98", "100", "0"};
  }
  void porosityRunSearchesAndRecordsTheGrid() {
    QFETCH(QString, particle);
    QFETCH(QString, bulk);
    QFETCH(QStringList, structure);
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_PARTICLE_DENSITY, particle);
    TypeInto(d, IDC_BULK_DENSITY, bulk);
    Click(d, IDC_CALC_POROSITY);
    QVERIFY(m_session->Log().messages.empty());
    QCOMPARE(Structure(d), structure);
    QVERIFY(DataRows(m_session->Dir().File(kGrid)) == ExpectedGridBlock());
  }

  void twoRunsAppendTwoIdenticalBlocks() {
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_PARTICLE_DENSITY, "2.65");
    TypeInto(d, IDC_BULK_DENSITY, "1.25");
    Click(d, IDC_CALC_POROSITY);
    TypeInto(d, IDC_BULK_DENSITY, "1.35");
    Click(d, IDC_CALC_POROSITY);
    std::vector<xls::Row> expected = ExpectedGridBlock();
    const auto block = expected;
    expected.insert(expected.end(), block.begin(), block.end());
    QVERIFY(DataRows(m_session->Dir().File(kGrid)) == expected);
  }

  void refusedRunAppendsNothing() {
    const QByteArray before = FileBytes(m_session->Dir().File(kGrid));
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_PARTICLE_DENSITY, "1.2");
    TypeInto(d, IDC_BULK_DENSITY, "2.65");
    Click(d, IDC_CALC_POROSITY);
    QCOMPARE(FileBytes(m_session->Dir().File(kGrid)), before);
  }

  void failedGridWriteIsReportedAndStoresNothing_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("not a workbook") << 0;
    QTest::newRow("another table") << 1;
  }
  void failedGridWriteIsReportedAndStoresNothing() {
    QFETCH(int, fault);
    const QString grid = m_session->Dir().File(kGrid);
    if (fault == 0) {
      WriteFileBytes(grid, QByteArray("these are not the bytes of a workbook"));
    } else {
      // A real workbook whose table has other columns.
      QFile::remove(grid);
      QFile::copy(m_session->Dir().File(kExperiment), grid);
      WriteFileBytes(grid, FileBytes(grid));
    }
    const QByteArray before = FileBytes(grid);
    CMainCalcDlg& d = m_session->Dialog();
    for (int id : {IDC_EPSILON, IDC_DELTA, IDC_BETA, IDC_GAMMA}) Field(d, id)->setText("7");
    TypeInto(d, IDC_PARTICLE_DENSITY, "2.65");
    TypeInto(d, IDC_BULK_DENSITY, "1.25");
    Click(d, IDC_CALC_POROSITY);
    QCOMPARE(m_session->Log().messages.size(), std::size_t{1});
    QCOMPARE(m_session->Log().messages[0].type & MB_ICONMASK, MB_ICONSTOP);
    QVERIFY2(m_session->Log().messages[0].text.find(kGrid) != std::string::npos, m_session->Log().messages[0].text.c_str());
    QCOMPARE(Text(d, IDC_POROSITY), QString("52.8302%"));
    QCOMPARE(Structure(d), (QStringList{"7", "7", "7", "7"}));
    QCOMPARE(FileBytes(grid), before);
    QVERIFY(d.isVisible());
  }

  // A workbook another program has open, or a write-protected one, is
  // left as it is: the permeability run's warning and the porosity run's
  // report say why, and the results are shown all the same.
  void workbookThatMayNotBeWrittenIsLeftAsItIs_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("open in LibreOffice") << 0 << "正在 LibreOffice（用户“张三”） 中打开，请先在那里关闭它再试；本次没有写入。";
    QTest::newRow("open in Excel, no name") << 1 << "正在 Microsoft Excel 中打开，请先在那里关闭它再试；本次没有写入。";
    QTest::newRow("write-protected") << 2 << "是写保护（只读）的文件，本次没有写入。";
  }
  void workbookThatMayNotBeWrittenIsLeftAsItIs() {
    QFETCH(int, fault);
    QFETCH(QString, reason);
    WorkingDirectory& dir = m_session->Dir();
    for (const std::string name : {kExperiment, kGrid}) {
      if (fault == 0) {
        WriteFileBytes(dir.File((".~lock." + name + "#").c_str()), "张三,host,zhang,21.12.2026 09:30,file:///x;");
      } else if (fault == 1) {
        WriteFileBytes(dir.File(("~$" + name).c_str()), QByteArray());
      } else {
        QFile::setPermissions(dir.File(name.c_str()), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
      }
    }
    const QByteArray experiment = FileBytes(dir.File(kExperiment));
    const QByteArray grid = FileBytes(dir.File(kGrid));
    CMainCalcDlg& d = m_session->Dialog();
    Field(d, IDC_PERMEABILITY_POROSITY)->setText("50");
    Field(d, IDC_PERMEABILITY_A)->setText("1");
    Field(d, IDC_PERMEABILITY_SUM)->setText("1");
    Field(d, IDC_PERMEABLE_SHARE)->setText("98.6693");
    Click(d, IDC_CALC_PERMEABILITY);
    QCOMPARE(Text(d, IDC_PERMEABILITY), QString("193072.3625"));
    for (int id : {IDC_EPSILON, IDC_DELTA, IDC_BETA, IDC_GAMMA}) Field(d, id)->setText("7");
    TypeInto(d, IDC_PARTICLE_DENSITY, "2.65");
    TypeInto(d, IDC_BULK_DENSITY, "1.25");
    Click(d, IDC_CALC_POROSITY);
    QCOMPARE(Text(d, IDC_POROSITY), QString("52.8302%"));
    QCOMPARE(Structure(d), (QStringList{"7", "7", "7", "7"}));

    const std::vector<MessageBoxRequest>& messages = m_session->Log().messages;
    QCOMPARE(messages.size(), std::size_t{2});
    QCOMPARE(messages[0].type & MB_ICONMASK, MB_ICONWARNING);
    QCOMPARE(QString::fromStdString(messages[0].text),
             QString("本次计算（第1次计算）未能记录到 实验数据.xls：工作簿“实验数据.xls”") + reason);
    QCOMPARE(messages[1].type & MB_ICONMASK, MB_ICONSTOP);
    QVERIFY2(QString::fromStdString(messages[1].text).contains(QString("工作簿“实验数据二.xls”") + reason),
             messages[1].text.c_str());
    QCOMPARE(FileBytes(dir.File(kExperiment)), experiment);
    QCOMPARE(FileBytes(dir.File(kGrid)), grid);
  }

  void coefficientA_data() {
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("kmax");
    QTest::newRow("β 0, the table's lowest A") << QStringList{"0", "100", "0", "100"} << "0.4142" << "53.5427";
    QTest::newRow("ε 20 β 50 meets the A of β 40") << QStringList{"20", "80", "50", "50"} << "0.5290" << "58.1301";
    QTest::newRow("single precision decides the nearest row")
        << QStringList{"10", "90", "30", "70"} << "0.4917" << "56.5245";
    QTest::newRow("β 50, a Kmax printed off its rule") << QStringList{"0", "100", "50", "50"} << "0.5577" << "59.2270";
    QTest::newRow("β 88, an A printed off its rule") << QStringList{"0", "100", "88", "12"} << "0.6668" << "63.6350";
    QTest::newRow("empty") << QStringList{"", "", "", ""} << "0.0000" << "53.5427";
    QTest::newRow("above all") << QStringList{"100", "100", "100", "100"} << "1.5297" << "65.0112";
  }
  void coefficientA() {
    QFETCH(QStringList, inputs);
    QFETCH(QString, a);
    QFETCH(QString, kmax);
    CMainCalcDlg& d = m_session->Dialog();
    const int ids[] = {IDC_EPSILON, IDC_DELTA, IDC_BETA, IDC_GAMMA};
    for (int i = 0; i < 4; ++i) TypeInto(d, ids[i], inputs[i]);
    Click(d, IDC_CALC_COEFFICIENT_A);
    QCOMPARE(Text(d, IDC_COEFFICIENT_A), a);
    QCOMPARE(Text(d, IDC_PERMEABILITY_A), a);
    QCOMPARE(Text(d, IDC_KMAX), kmax);
  }

  void permeableShareIsMirrored_data() {
    QTest::addColumn<QString>("k");
    QTest::addColumn<QString>("kmax");
    QTest::addColumn<QString>("lambda");
    QTest::newRow("K% text") << "52.8302%" << "53.5427" << "98.6693";
    QTest::newRow("K without its % sign") << "50" << "53.5427" << "93.3834";
    QTest::newRow("K empty") << "" << "53.5427" << "0.0000";
    QTest::newRow("above 100") << "60" << "59.2270" << "101.3052";
    QTest::newRow("Kmax empty") << "50" << "" << "inf";
  }
  void permeableShareIsMirrored() {
    QFETCH(QString, k);
    QFETCH(QString, kmax);
    QFETCH(QString, lambda);
    CMainCalcDlg& d = m_session->Dialog();
    Field(d, IDC_SHARE_POROSITY)->setText(k);
    Field(d, IDC_KMAX)->setText(kmax);
    Click(d, IDC_CALC_PERMEABLE_SHARE);
    QCOMPARE(Text(d, IDC_PERMEABLE_SHARE), lambda);
    QCOMPARE(QString::fromStdString(SharedComposition.lambdaIjText), lambda);
  }

  void compositionSum_data() {
    QTest::addColumn<QStringList>("percents");  // ">1.0mm" first
    QTest::addColumn<QString>("lambda");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<float>("permeable");
    QTest::newRow("crossing 0.10-0.05")
        << QStringList{"0", "5", "10", "20", "20", "20", "10", "10", "5"} << "60" << "0.0000145" << 55.0f;
    QTest::newRow("crossing 0.25-0.10")
        << QStringList{"0", "0", "30", "30", "20", "10", "10", "0", "0"} << "50" << "0.0000428" << 40.0f;
    QTest::newRow("exactly reached")
        << QStringList{"0", "5", "10", "20", "20", "20", "10", "10", "0"} << "60" << "0.0000173" << 50.0f;
    QTest::newRow("finest crosses")
        << QStringList{"0", "0", "0", "0", "0", "0", "0", "0", "30"} << "20" << "0.0000000" << 20.0f;
    QTest::newRow("lambda empty")
        << QStringList{"0", "5", "10", "20", "20", "20", "10", "10", "5"} << "" << "0.0000000" << 0.0f;
  }
  void compositionSum() {
    QFETCH(QStringList, percents);
    QFETCH(QString, lambda);
    QFETCH(QString, sum);
    QFETCH(float, permeable);
    CMainCalcDlg& d = m_session->Dialog();
    const int ids[] = {IDC_PERCENT_OVER_1_0,      IDC_PERCENT_1_0_TO_0_5,     IDC_PERCENT_0_5_TO_0_25,
                       IDC_PERCENT_0_25_TO_0_10,  IDC_PERCENT_0_10_TO_0_05,   IDC_PERCENT_0_05_TO_0_01,
                       IDC_PERCENT_0_01_TO_0_003, IDC_PERCENT_0_003_TO_0_001, IDC_PERCENT_UNDER_0_001};
    for (int i = 0; i < 9; ++i) TypeInto(d, ids[i], percents[i]);
    Field(d, IDC_PERMEABLE_SHARE)->setText(lambda);
    Click(d, IDC_CALC_COMPOSITION_SUM);
    QCOMPARE(Text(d, IDC_COMPOSITION_SUM), sum);
    QCOMPARE(Text(d, IDC_PERMEABILITY_SUM), sum);
    QCOMPARE(SharedComposition.permeableSum, permeable);
  }

  void permeabilityRunsAreNumberedAndRecorded() {
    CMainCalcDlg& d = m_session->Dialog();
    Field(d, IDC_PERMEABILITY_POROSITY)->setText("50");
    Field(d, IDC_PERMEABILITY_A)->setText("1");
    Field(d, IDC_PERMEABILITY_SUM)->setText("1");
    Field(d, IDC_PERMEABLE_SHARE)->setText("98.6693");
    Click(d, IDC_CALC_PERMEABILITY);
    QCOMPARE(Text(d, IDC_PERMEABILITY), QString("193072.3625"));
    Field(d, IDC_PERMEABILITY_POROSITY)->setText("45.1234%");
    Field(d, IDC_PERMEABILITY_A)->setText("0.5123");
    Field(d, IDC_PERMEABILITY_SUM)->setText("0.0012345");
    Click(d, IDC_CALC_PERMEABILITY);
    QCOMPARE(Text(d, IDC_PERMEABILITY), QString("52.6815"));
    Click(d, IDC_CLEAR_ALL);  // clearing does not restart the numbering
    Click(d, IDC_CALC_PERMEABILITY);
    QCOMPARE(Text(d, IDC_PERMEABILITY), QString("0.0000"));
    QVERIFY(m_session->Log().messages.empty());
    using xls::CellValue;
    const std::vector<xls::Row> expected = {
        {CellValue::Text("第1次计算"), CellValue::Number(50), CellValue::Number(1),
         CellValue::Number(98.669296), CellValue::Number(1), CellValue::Number(193072.362451)},
        {CellValue::Text("第2次计算"), CellValue::Number(45.123402), CellValue::Number(0.5123),
         CellValue::Number(98.669296), CellValue::Number(0.0012345), CellValue::Number(52.68147)},
        {CellValue::Text("第3次计算"), CellValue::Number(0), CellValue::Number(0), CellValue::Number(0),
         CellValue::Number(0), CellValue::Number(0)},
    };
    QVERIFY(DataRows(m_session->Dir().File(kExperiment)) == expected);
    QCOMPARE(d.RunCount(), 3);
  }

  // The README's chain, run twice over two launches with the sample's
  // details given through Ctrl+I: each run's log row holds the sample, its
  // inputs as typed and its results as shown, numbered over the workbook.
  void theRunLogTellsWhichSampleEachRunBelongsTo() {
    const calc::SampleTexts readme = ReadmeSampleTexts();
    const auto runReadmeChain = [&](CMainCalcDlg& d) {
      TypeInto(d, IDC_PARTICLE_DENSITY, QString::fromStdString(readme.particleDensity));
      TypeInto(d, IDC_BULK_DENSITY, QString::fromStdString(readme.bulkDensity));
      for (std::size_t i = 0; i < readme.classPercents.size(); ++i) {
        TypeInto(d, kCompositionClasses[i].percentId, QString::fromStdString(readme.classPercents[i]));
      }
      LeaveWithTab(d);
      for (int button : {IDC_CALC_POROSITY, IDC_CALC_COEFFICIENT_A, IDC_CALC_PERMEABLE_SHARE,
                         IDC_CALC_COMPOSITION_SUM, IDC_CALC_PERMEABILITY}) {
        Click(d, button);
      }
    };
    CMainCalcDlg& d = m_session->Dialog();
    GiveSampleDetails(d, {{IDC_DETAILS_NAME, "A-3"},
                          {IDC_DETAILS_TOP_DEPTH, "0"},
                          {IDC_DETAILS_BOTTOM_DEPTH, "10"},
                          {IDC_DETAILS_SAMPLING_DATE, "2026-12-20"},
                          {IDC_DETAILS_OPERATOR, "王工"},
                          {IDC_DETAILS_REMARK, "it's wet"}});
    runReadmeChain(d);
    {
      CMainCalcDlg second;  // the next launch: details are not carried over
      second.Create();
      runReadmeChain(second);
    }
    QVERIFY(m_session->Log().messages.empty());

    const QString path = m_session->Dir().File(kExperiment);
    const QByteArray bytes = FileBytes(path);
    const xls::Workbook book =
        xls::Workbook::Parse({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
    const std::vector<xls::Row> log = book.ReadSheet(kRunLogTable);
    QCOMPARE(log.size(), std::size_t{3});
    const std::vector<std::string> inputsAndResults = {
        readme.particleDensity, readme.bulkDensity, readme.classPercents[0], readme.classPercents[1],
        readme.classPercents[2], readme.classPercents[3], readme.classPercents[4], readme.classPercents[5],
        readme.classPercents[6], readme.classPercents[7], readme.classPercents[8], readme.porosity,
        readme.epsilon, readme.delta, readme.beta, readme.gamma, readme.coefficientA, readme.kmax,
        readme.permeableShare, readme.compositionSum, readme.permeability};
    const std::vector<std::vector<std::string>> details = {{"A-3", "0", "10", "2026-12-20", "王工", "it's wet"},
                                                           {"", "", "", "", "", ""}};
    const QRegularExpression isoWithOffset(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)");
    for (std::size_t run = 1; run <= 2; ++run) {
      const xls::Row& row = log[run];
      QCOMPARE(row.size(), RunLogColumns().size() + 1);
      QCOMPARE(row[0].number, double(run));
      QVERIFY2(isoWithOffset.match(QString::fromStdString(row[1].text)).hasMatch(), row[1].text.c_str());
      QCOMPARE(row[2].text, std::string("第1次计算"));  // each launch counts its runs from 1
      for (std::size_t k = 0; k < 6; ++k) QCOMPARE(row[3 + k].text, details[run - 1][k]);
      for (std::size_t k = 0; k < inputsAndResults.size(); ++k) QCOMPARE(row[9 + k].text, inputsAndResults[k]);
      QCOMPARE(row.back().text, std::string(QUORVEL_VERSION));
    }
    // Sheet data keeps its rows as they always were.
    const std::vector<xls::Row> data = DataRows(path);
    QCOMPARE(data.size(), std::size_t{2});
    QVERIFY(data[0][0] == xls::CellValue::Text("第1次计算"));
    QVERIFY(data[1][0] == xls::CellValue::Text("第1次计算"));
  }

  void unrecordedRunIsWarnedAndNumberingGoesOn() {
    const QString experiment = m_session->Dir().File(kExperiment);
    const QByteArray good = FileBytes(experiment);
    WriteFileBytes(experiment, QByteArray("PK\x03\x04 not a workbook"));
    CMainCalcDlg& d = m_session->Dialog();
    Field(d, IDC_PERMEABILITY_POROSITY)->setText("50");
    Field(d, IDC_PERMEABILITY_A)->setText("1");
    Field(d, IDC_PERMEABILITY_SUM)->setText("1");
    Click(d, IDC_CALC_PERMEABILITY);
    QCOMPARE(Text(d, IDC_PERMEABILITY), QString("193072.3625"));
    QCOMPARE(m_session->Log().messages.size(), std::size_t{1});
    QCOMPARE(m_session->Log().messages[0].type & MB_ICONMASK, MB_ICONWARNING);
    QVERIFY(m_session->Log().messages[0].text.find("第1次计算") != std::string::npos);
    QVERIFY(m_session->Log().messages[0].text.find(kExperiment) != std::string::npos);
    WriteFileBytes(experiment, good);
    Click(d, IDC_CALC_PERMEABILITY);
    const auto rows = DataRows(experiment);
    QCOMPARE(rows.size(), std::size_t{1});
    QVERIFY(rows[0][0] == xls::CellValue::Text("第2次计算"));
  }
};

QTEST_MAIN(CalculatorChainTest)
#include "calculator_chain_test.moc"
