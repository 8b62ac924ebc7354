// The chain as one function against the real windows, and a batch started
// from the main window's window menu, its file dialogs answered here.
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QProgressDialog>
#include <QtTest>
#include <fstream>
#include <functional>

#include "batch/sample_reading.h"
#include "calc/chain.h"
#include "calc/grading.h"
#include "res/composition_classes.h"
#include "res/resource_ids.h"
#include "store/xls_workbook.h"
#include "tests/ui/main_window_test_case.h"
#include "tests/ui/workbook_reading.h"
#include "ui/batch_from_window.h"
#include "ui/main_calc_dlg.h"
#include "ui/pore_water_dlg.h"

using namespace uitest;

namespace {

// The fields where the main window shows each text of the chain.
struct ShownIn {
  std::string calc::ChainTexts::*text;
  std::vector<int> fields;
};
const std::vector<ShownIn> kMainFields = {
    {&calc::ChainTexts::porosity, {IDC_POROSITY, IDC_SHARE_POROSITY, IDC_PERMEABILITY_POROSITY}},
    {&calc::ChainTexts::epsilon, {IDC_EPSILON}},
    {&calc::ChainTexts::delta, {IDC_DELTA}},
    {&calc::ChainTexts::beta, {IDC_BETA}},
    {&calc::ChainTexts::gamma, {IDC_GAMMA}},
    {&calc::ChainTexts::coefficientA, {IDC_COEFFICIENT_A, IDC_PERMEABILITY_A}},
    {&calc::ChainTexts::kmax, {IDC_KMAX}},
    {&calc::ChainTexts::permeableShare, {IDC_PERMEABLE_SHARE}},
    {&calc::ChainTexts::compositionSum, {IDC_COMPOSITION_SUM, IDC_PERMEABILITY_SUM}},
    {&calc::ChainTexts::permeability, {IDC_PERMEABILITY}},
};


// The pore-water window's 计算 buttons, top to bottom.
const std::vector<int> kPoreButtons = {
    IDC_CALC_AIR_PERCENT,       IDC_CALC_GRAVITY_WATER,       IDC_CALC_CAPILLARY_SHARE,
    IDC_CALC_CAPILLARY_PERCENT, IDC_CALC_CAPILLARY_WATER,     IDC_CALC_INEFFECTIVE_SHARE,
    IDC_CALC_INEFFECTIVE_PERCENT, IDC_CALC_INEFFECTIVE_WATER};

const QString kHeader = QStringLiteral(
    "样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,"
    "0.01～0.003mm,0.003～0.001mm,<0.001mm\n");

void WriteText(const QString& path, const QString& text) {
  std::ofstream(path.toStdString(), std::ios::binary) << text.toStdString();
}

// Opens the window menu with the mouse and chooses the batch entry.
void ChooseBatchFromWindowMenu(CMainCalcDlg& d) {
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    for (QAction* action : menu->actions()) {
      if (action->data().toUInt() == IDM_BATCH) {
        QCOMPARE(action->text(), QString(kBatchMenuText));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return;
      }
    }
    QFAIL("the window menu has no batch entry");
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 5), d.mapToGlobal(QPoint(200, 5)));
  QApplication::sendEvent(&d, &event);
  QApplication::processEvents();
}

}  // namespace

class BatchWindowTest : public MainWindowTestCase {
  Q_OBJECT

 private slots:
  void cleanup() {
    SetBatchFileDialogs({});
    MainWindowTestCase::cleanup();
  }

  // The chain function against the buttons pressed in turn by a person.
  void chainGivesTheWindowsTexts_data() {
    QTest::addColumn<QString>("particle");
    QTest::addColumn<QString>("bulk");
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<QString>("water");  // empty: the pore-water window is not used
    const QStringList typical = {"0", "5", "10", "20", "20", "20", "10", "10", "5"};
    QTest::newRow("typical sample with water") << "2.65" << "1.25" << typical << "45";
    QTest::newRow("no fine classes") << "2.7" << "1.35"
                                     << QStringList{"0", "0", "30", "30", "20", "10", "10", "0", "0"}
                                     << "38.5";
    QTest::newRow("empty bulk density") << "2.65" << "" << typical << "";
    QTest::newRow("17-character density and class")
        << "2.650000000000009" << "1.2482"
        << QStringList{"1.5", "2.5", "7", "11", "13.25", "20", "19.75", "15", "0.000000000000125"}
        << "33.333";
    QTest::newRow("no class crosses lambda-ij") << "2.6" << "1.2"
                                                << QStringList{"0", "0", "0", "0", "0", "0", "0", "0", "0"}
                                                << "40";
    QTest::newRow("lambda-ij 0: percentages not numbers") << "2.65" << "2.649999" << typical << "45";
    QTest::newRow("refused: bulk above particle") << "1.25" << "2.65" << typical << "45";
    QTest::newRow("refused: equal densities") << "2.65" << "2.65" << typical << "";
  }

  void chainGivesTheWindowsTexts() {
    QFETCH(QString, particle);
    QFETCH(QString, bulk);
    QFETCH(QStringList, classes);
    QFETCH(QString, water);
    calc::ChainInput input{particle.toStdString(), bulk.toStdString(), {}, std::nullopt};
    for (int i = 0; i < classes.size(); ++i) input.classPercents[i] = classes[i].toStdString();
    if (!water.isEmpty()) input.saturatedWater = water.toStdString();
    const calc::ChainTexts chain = calc::RunChain(input);

    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_PARTICLE_DENSITY, particle);
    TypeInto(d, IDC_BULK_DENSITY, bulk);
    for (int i = 0; i < classes.size(); ++i) TypeInto(d, kCompositionClasses[i].percentId, classes[i]);
    LeaveWithTab(d);
    for (int button : {IDC_CALC_POROSITY, IDC_CALC_COEFFICIENT_A, IDC_CALC_PERMEABLE_SHARE,
                       IDC_CALC_COMPOSITION_SUM, IDC_CALC_PERMEABILITY}) {
      Click(d, button);
    }
    if (chain.refused) {
      QCOMPARE(m_session->Log().Texts(), std::vector<std::string>{"土壤密度必须大于土壤容重"});
      QCOMPARE(Text(d, IDC_PARTICLE_DENSITY), QString());
      QCOMPARE(Text(d, IDC_POROSITY), QString());
      return;
    }
    QVERIFY(m_session->Log().messages.empty());
    for (const ShownIn& shown : kMainFields) {
      for (int field : shown.fields) {
        QCOMPARE(Text(d, field).toStdString(), chain.*shown.text);
      }
    }
    if (!chain.poreWater) return;

    std::vector<std::string> poreTexts;
    WhenModalOpens([&](QWidget* modal) {
      auto* pore = dynamic_cast<CPoreWaterDlg*>(modal);
      QVERIFY(pore != nullptr);
      for (int id : {IDC_GRAVITY_WATER_CAPACITY, IDC_CAPILLARY_WATER_CAPACITY, IDC_INEFFECTIVE_WATER_CAPACITY}) {
        TypeInto(*pore, id, water);
      }
      for (int button : kPoreButtons) Click(*pore, button);
      for (const PoreWaterResultField& field : kPoreWaterResultFields) {
        poreTexts.push_back(Text(*pore, field.fieldId).toStdString());
      }
      pore->close();
    });
    Click(d, IDC_PORE_WATER);
    QCOMPARE(poreTexts.size(), kPoreWaterResultFields.size());
    for (std::size_t i = 0; i < kPoreWaterResultFields.size(); ++i) {
      QCOMPARE(poreTexts[i], *chain.poreWater.*kPoreWaterResultFields[i].text);
    }
  }

  void batchFromTheWindowMenu() {
    const QString samples = m_session->Dir().File("样品.csv");
    const QString results = m_session->Dir().File("结果.xls");
    WriteText(samples, kHeader + "甲,2.65,1.25,0,5,10,20,20,20,10,10,5\n乙,1.25,2.65,0,5,10,20,20,20,10,10,5\n");
    std::string suggested;
    SetBatchFileDialogs({[&](QWidget*) { return std::optional<std::string>(samples.toStdString()); },
                         [&](QWidget*, const std::string& name) {
                           suggested = name;
                           return std::optional<std::string>(results.toStdString());
                         }});
    ChooseBatchFromWindowMenu(m_session->Dialog());

    QCOMPARE(QString::fromStdString(suggested), m_session->Dir().File("样品-结果.xls"));
    QCOMPARE(m_session->Log().messages.size(), std::size_t{1});
    QCOMPARE(m_session->Log().messages[0].text,
             "已计算 1 个样品，拒绝 1 个（样品文件第 3 行，原因见“错误”列）。结果已写入“" + results.toStdString() +
                 "”。\n" + calc::kInterpolationNote);
    QCOMPARE(m_session->Log().messages[0].type, MB_ICONWARNING);

    const QByteArray bytes = FileBytes(results);
    const auto rows = xls::Workbook::Parse({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size())})
                          .ReadSheet("结果");
    QCOMPARE(rows.size(), std::size_t{3});
    QVERIFY(rows[1][0] == xls::CellValue::Text("甲"));
    QVERIFY(rows[1][14] == xls::CellValue::Number(52.8302));  // K%, after the twelve inputs, error and hint
    QVERIFY(rows[2][1] == xls::CellValue::Text("土壤密度必须大于土壤容重"));
    // The window's own workbooks got nothing from the batch.
    QCOMPARE(ReadDataSheet(m_session->Dir().File("实验数据.xls")).size(), std::size_t{1});
  }

  // Thousands of refused rows and a hundred unknown columns: the summary
  // names the first ten lines and counts the rest, and its box stays within
  // the screen with 确定 on it.
  void summaryOfThousandsOfRefusedRowsFitsTheScreen() {
    const QString samples = m_session->Dir().File("refused.csv");
    const QString results = m_session->Dir().File("refused.csv.xls");
    // Columns no header names, each with a long name: the summary lists them too.
    QString header = kHeader.chopped(1);
    for (int i = 0; i < 100; ++i) header += QStringLiteral(",未知列%1").arg(i) + QString(100, QChar(0x5217));
    QString text = header + "\n甲,2.65,1.25,0,5,10,20,20,20,10,10,5\n";
    constexpr int kRefused = 6000;
    for (int i = 0; i < kRefused; ++i) text += QStringLiteral("乙%1,1.25,2.65,0,5,10,20,20,20,10,10,5\n").arg(i);
    WriteText(samples, text);
    SetBatchFileDialogs({[&](QWidget*) { return std::optional<std::string>(samples.toStdString()); },
                         [&](QWidget*, const std::string&) { return std::optional<std::string>(results.toStdString()); }});
    SetMessageBoxResponder({});  // the real box, to be measured
    QRect box;
    QRect okButton;
    QString shown;
    QRect screen;
    std::function<void()> measure = [&] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* message = qobject_cast<QMessageBox*>(window);
        if (message == nullptr || !message->isVisible()) continue;
        box = message->frameGeometry();
        screen = message->screen()->availableGeometry();
        QAbstractButton* ok = message->button(QMessageBox::Ok);
        okButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        shown = message->text();
        ok->click();
        return;
      }
      QTimer::singleShot(20, measure);
    };
    QTimer::singleShot(20, measure);
    ChooseBatchFromWindowMenu(m_session->Dialog());

    QVERIFY2(!box.isEmpty(), "no summary box was shown");
    QVERIFY2(shown.startsWith(QStringLiteral("已计算 1 个样品，拒绝 6000 个（样品文件第 3、4、5、6、7、8、9、10、11、12 "
                                             "行……另有 5990 行，见结果的“错误”列）。")),
             qPrintable(shown.left(300)));
    QVERIFY2(box.height() <= screen.height() && box.width() <= screen.width(),
             qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
    QVERIFY(screen.contains(okButton));
  }

  void cancelledBatchLeavesNoResults() {
    const QString samples = m_session->Dir().File("samples.csv");
    const QString results = m_session->Dir().File("results.xls");
    WriteText(samples, kHeader + "A,2.65,1.25,0,5,10,20,20,20,10,10,5\n");
    CMainCalcDlg& d = m_session->Dialog();
    bool cancelled = false;
    SetBatchFileDialogs({[&](QWidget*) { return std::optional<std::string>(samples.toStdString()); },
                         [&](QWidget*, const std::string&) {
                           // Pressed as soon as the progress dialog lets events through.
                           QTimer::singleShot(0, [&] {
                             if (auto* progress = d.findChild<QProgressDialog*>()) {
                               progress->cancel();
                               cancelled = true;
                             }
                           });
                           return std::optional<std::string>(results.toStdString());
                         }});
    ChooseBatchFromWindowMenu(d);
    QVERIFY(cancelled);
    QCOMPARE(m_session->Log().Texts(), std::vector<std::string>{"批量计算已取消，没有写出结果文件。"});
    QVERIFY(!QFile::exists(results));
  }

  void dialogsCancelledOrSamplesUnreadable() {
    const QString results = m_session->Dir().File("results.xls");
    SetBatchFileDialogs({[](QWidget*) { return std::optional<std::string>(); },
                         [](QWidget*, const std::string&) { return std::optional<std::string>("x.xls"); }});
    ChooseBatchFromWindowMenu(m_session->Dialog());
    QVERIFY(m_session->Log().messages.empty());

    const QString missing = m_session->Dir().File("missing.csv");
    SetBatchFileDialogs({[&](QWidget*) { return std::optional<std::string>(missing.toStdString()); },
                         [&](QWidget*, const std::string&) { return std::optional<std::string>(results.toStdString()); }});
    ChooseBatchFromWindowMenu(m_session->Dialog());
    QCOMPARE(m_session->Log().messages.size(), std::size_t{1});
    QCOMPARE(m_session->Log().messages[0].text, "批量计算失败：样品文件“" + missing.toStdString() + "”不存在。");
    QCOMPARE(m_session->Log().messages[0].type, MB_ICONSTOP);
    QVERIFY(!QFile::exists(results));
  }

  // The form goes by the extension, so a name typed without one gets the
  // chosen filter's.
  void resultsFileTakesTheChosenFormsExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("file");
    const QString xlsx = QStringLiteral("Excel 工作簿 (*.xlsx)");
    const QString csv = QStringLiteral("UTF-8 CSV (*.csv)");
    QTest::newRow("no extension, .xlsx chosen") << "/lab/结果" << xlsx << "/lab/结果.xlsx";
    QTest::newRow("no extension, CSV chosen") << "/lab/结果" << csv << "/lab/结果.csv";
    QTest::newRow("a date's points are no extension") << "/lab/2026.12.21" << xlsx << "/lab/2026.12.21.xlsx";
    QTest::newRow("an extension typed is kept") << "/lab/结果.xls" << csv << "/lab/结果.xls";
    QTest::newRow("in capitals too") << "/lab/结果.XLSX" << csv << "/lab/结果.XLSX";
    QTest::newRow("no filter known") << "/lab/结果" << "" << "/lab/结果";
  }
  void resultsFileTakesTheChosenFormsExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, file);
    QCOMPARE(QString::fromStdString(ResultsFileOfForm(typed.toStdString(), filter.toStdString())), file);
  }
};

QTEST_MAIN(BatchWindowTest)
#include "batch_window_test.moc"
