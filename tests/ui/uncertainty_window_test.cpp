// The 不确定度分析 window through its real widgets: a run's table, histogram
// and summary are the Monte Carlo's own digits, replicates and the remembered
// defaults feed it, a field it cannot read is named and keeps the window as
// typed, 取消 and closing stop a run and leave nothing; opened from the main
// window it changes no field and records nothing, and the report states its
// results while the fields still hold their inputs.
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTableWidget>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtTest>
#include <memory>

#include "calc/uncertainty.h"
#include "calc/uncertainty_text.h"
#include "framework/file_dialog.h"
#include "res/composition_classes.h"
#include "res/resource_ids.h"
#include "tests/ui/main_window_session.h"
#include "tests/ui/pdf_reading.h"
#include "ui/remembered_settings.h"
#include "ui/uncertainty_dlg.h"

using namespace uitest;

namespace {

const calc::ClassTexts kReadmeClasses = {"0", "5", "10", "20", "20", "20", "10", "10", "5"};

calc::ChainInput ReadmeInput() { return {"2.65", "1.25", kReadmeClasses, std::nullopt}; }

// The run the window should make: the Monte Carlo on one thread.
calc::UncertaintyResults ExpectedRun(const calc::ChainInput& sample, double uParticle, double uBulk, double uClass,
                                     std::size_t trials) {
  calc::UncertaintyInput input;
  input.measured = sample;
  input.particleDensityUncertainty = uParticle;
  input.bulkDensityUncertainty = uBulk;
  input.classUncertainty = uClass;
  input.trials = trials;
  input.seed = calc::kDefaultSeed;
  return *calc::RunUncertainty(input).results;
}

// The program's settings file, as the program opens it.
std::unique_ptr<QSettings> Settings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvel"),
                                     QStringLiteral("Quorvel"));
}

QProgressBar* Progress(CDialog& d) { return d.findChild<QProgressBar*>(); }

// Presses 计算 and waits for the run to end.
bool ComputeAndWait(CUncertaintyDlg& d) {
  Click(d, IDC_UNC_COMPUTE);
  return QTest::qWaitFor([&] { return !d.Running(); }, 60000);
}

// Starts a long run and waits for its first progress.
bool StartLongRun(CUncertaintyDlg& d) {
  TypeInto(d, IDC_UNC_TRIALS, QString::number(calc::kMostTrials));
  Click(d, IDC_UNC_COMPUTE);
  return d.Running() && QTest::qWaitFor([&] { return Progress(d)->value() > 0; }, 60000);
}

QString Label(CDialog& d, int id) { return qobject_cast<QLabel*>(d.GetDlgItem(id))->text(); }

// Each row's cells after the result's name.
QStringList TableRow(QTableWidget* table, int row) {
  QStringList cells;
  for (int column = 1; column < table->columnCount(); ++column) {
    QTableWidgetItem* item = table->item(row, column);
    cells << (item == nullptr ? QString() : item->text());
  }
  return cells;
}

QStringList ExpectedRow(const calc::UncertaintyResults& results, const calc::SampleTexts& shown, std::size_t q) {
  const calc::StatedQuantity& quantity = calc::kStatedQuantities[q];
  const std::string& value = shown.*quantity.text;
  const calc::StatedUncertainty stated = calc::StateUncertainty(results.results[q], value);
  const std::string unit = quantity.unit;
  return {QString::fromStdString(value), QString::fromStdString(calc::StandardText(stated, unit)),
          QString::fromStdString(calc::ExpandedText(stated, unit)),
          QString::fromStdString(calc::IntervalText(stated, unit))};
}

QAbstractSeries* SeriesNamed(QChart* chart, const QString& name) {
  for (QAbstractSeries* series : chart->series()) {
    if (series->name() == name) return series;
  }
  return nullptr;
}

double MarkAt(QChart* chart, const QString& name) {
  auto* line = qobject_cast<QLineSeries*>(SeriesNamed(chart, name));
  return line == nullptr || line->count() == 0 ? -1 : line->at(0).x();
}

// Every file of the folder with a digest of its bytes.
QMap<QString, QByteArray> FolderDigest(const QString& folder) {
  QMap<QString, QByteArray> digest;
  QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.open(QIODevice::ReadOnly)) {
      digest.insert(file.fileName(), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
  }
  return digest;
}

QStringList FieldTexts(CDialog& d) {
  QStringList texts;
  for (QLineEdit* edit : d.findChildren<QLineEdit*>()) texts << edit->objectName() + "=" + edit->text();
  return texts;
}

void TypeReadmeSample(CMainCalcDlg& d) {
  TypeInto(d, IDC_PARTICLE_DENSITY, "2.65");
  TypeInto(d, IDC_BULK_DENSITY, "1.25");
  for (std::size_t i = 0; i < kReadmeClasses.size(); ++i) {
    TypeInto(d, kCompositionClasses[i].percentId, QString::fromStdString(kReadmeClasses[i]));
  }
  LeaveWithTab(d);
}

void RunWholeChain(CMainCalcDlg& d) {
  TypeReadmeSample(d);
  for (int id : {IDC_CALC_POROSITY, IDC_CALC_COEFFICIENT_A, IDC_CALC_PERMEABLE_SHARE, IDC_CALC_COMPOSITION_SUM,
                 IDC_CALC_PERMEABILITY}) {
    Click(d, id);
  }
}

// Ctrl+U, a run of `trials` in the window that opens, then Escape; whether
// the run ended with results.
bool ComputeFromMainWindow(CMainCalcDlg& d, std::size_t trials) {
  bool computed = false;
  WhenModalOpens([&](QWidget* modal) {
    auto& window = static_cast<CUncertaintyDlg&>(*modal);
    TypeInto(window, IDC_UNC_TRIALS, QString::number(trials));
    computed = ComputeAndWait(window) && window.Results().has_value();
    QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
  });
  QTest::keyClick(d.focusWidget(), Qt::Key_U, Qt::ControlModifier);
  QApplication::processEvents();
  return computed;
}

enum class Closing { CloseBox, Escape, Destroyed };

}  // namespace

Q_DECLARE_METATYPE(Closing)

class UncertaintyWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The settings go to a folder of the test's own, never the home's.
  void initTestCase() {
    QVERIFY(m_config.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
  }
  void init() {
    Settings()->clear();
    m_session = std::make_unique<MainWindowSession>();
  }
  void cleanup() {
    SetSaveFileResponder({});
    m_session.reset();
  }

  void aRunShowsTheMonteCarlosDigits_data() {
    QTest::addColumn<QString>("particleReplicates");
    QTest::addColumn<QString>("bulkReplicates");
    QTest::newRow("the main window's values alone") << "" << "";
    QTest::newRow("six cores' bulk densities") << "" << "1.25 1.31 1.28 1.22 1.27 1.30";
    QTest::newRow("replicates of both, full-width commas") << "2.64，2.66，2.65" << "1.25;1.31;1.28";
  }
  void aRunShowsTheMonteCarlosDigits() {
    QFETCH(QString, particleReplicates);
    QFETCH(QString, bulkReplicates);
    constexpr std::size_t kTrials = 2000;
    CUncertaintyDlg d(ReadmeInput());
    QVERIFY(ShowActive(d));
    TypeInto(d, IDC_UNC_PARTICLE_REPLICATES, particleReplicates);
    TypeInto(d, IDC_UNC_BULK_REPLICATES, bulkReplicates);
    TypeInto(d, IDC_UNC_TRIALS, QString::number(kTrials));
    QVERIFY(ComputeAndWait(d));
    QVERIFY(m_session->Log().messages.empty());
    QVERIFY(d.Results().has_value());

    // The densities the run takes, as the Monte Carlo combines replicates.
    calc::ChainInput sample = ReadmeInput();
    const auto used = [](const QString& replicates, const std::string& alone, double stated) {
      if (replicates.isEmpty()) return calc::Replicates{std::stod(alone), stated, 1, {}};
      return calc::CombineReplicates(replicates.toStdString(), stated);
    };
    const calc::Replicates particle = used(particleReplicates, sample.particleDensity, 0.02);
    const calc::Replicates bulk = used(bulkReplicates, sample.bulkDensity, 0.05);
    if (!particleReplicates.isEmpty()) sample.particleDensity = calc::SignificantText(particle.value);
    if (!bulkReplicates.isEmpty()) sample.bulkDensity = calc::SignificantText(bulk.value);
    QVERIFY(Label(d, IDC_UNC_PARTICLE_USED).contains(QString::number(particle.value, 'g', 4)));
    QVERIFY(Label(d, IDC_UNC_BULK_USED).contains(QString::number(bulk.uncertainty, 'g', 4)));
    const calc::UncertaintyResults expected = ExpectedRun(sample, particle.uncertainty, bulk.uncertainty, 1.0, kTrials);
    const calc::SampleTexts shown = calc::SampleTextsOf(sample, calc::RunChain(sample));

    for (std::size_t q = 0; q < calc::kUncertainCount; ++q) {
      const calc::ResultUncertainty& got = d.Results()->results[q];
      QCOMPARE(got.uncertainty, expected.results[q].uncertainty);
      QCOMPARE(got.low, expected.results[q].low);
      QCOMPARE(TableRow(d.Table(), int(q)), ExpectedRow(expected, shown, q));
    }
    const QString summary = Label(d, IDC_UNC_SUMMARY);
    QVERIFY2(summary.contains(QString::fromStdString(calc::CombinationText(expected))), qPrintable(summary));
    QVERIFY2(summary.contains(QString::fromStdString(calc::RunText(expected))), qPrintable(summary));

    // The histogram holds every kept draw, with the interval and the value marked.
    QChart* chart = d.Histogram();
    QVERIFY(chart != nullptr);
    auto* bars = qobject_cast<QAreaSeries*>(SeriesNamed(chart, "次数"));
    QVERIFY(bars != nullptr);
    double counted = 0;
    const QList<QPointF> outline = bars->upperSeries()->points();
    for (qsizetype i = 0; i < outline.size(); i += 2) counted += outline[i].y();
    QCOMPARE(counted, double(kTrials - expected.leftOut));
    const calc::ResultUncertainty& u = expected.results[calc::kPermeabilityQuantity];
    QCOMPARE(MarkAt(chart, "95% 区间下限"), u.low);
    QCOMPARE(MarkAt(chart, "95% 区间上限"), u.high);
    QCOMPARE(MarkAt(chart, "计算值"), u.value);
  }

  void aFieldItCannotReadIsNamed_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("a negative u(ρs)") << IDC_UNC_PARTICLE_DENSITY << "-0.02" << "u(ρs) 须为不小于 0 的数：-0.02";
    QTest::newRow("a u(p) that is no number") << IDC_UNC_CLASSES << "1%" << "u(p) 须为不小于 0 的数：1%";
    QTest::newRow("a bad replicate token")
        << IDC_UNC_BULK_REPLICATES << "1.25 1.3o 1.28"
        << "ρb 重复测定：" + QString::fromStdString(calc::CombineReplicates("1.25 1.3o 1.28", 0.05).error);
    QTest::newRow("M of 1") << IDC_UNC_TRIALS << "1" << "抽样次数 M 须为 2 至 1000000 的整数：1";
    QTest::newRow("a seed below zero")
        << IDC_UNC_SEED << "-5" << "随机种子须为 0 至 18446744073709551615 的整数：-5";
  }
  void aFieldItCannotReadIsNamed() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    CUncertaintyDlg d(ReadmeInput());
    QVERIFY(ShowActive(d));
    TypeInto(d, IDC_UNC_PARTICLE_REPLICATES, "2.64 2.66");
    TypeInto(d, field, typed);
    Click(d, IDC_UNC_COMPUTE);
    QCOMPARE(m_session->Log().Texts(), std::vector<std::string>{message.toStdString()});
    QVERIFY(!d.Running());
    QVERIFY(!d.Results());
    QCOMPARE(FocusedId(d), field);
    QCOMPARE(Text(d, field), typed);
    if (field != IDC_UNC_PARTICLE_REPLICATES) QCOMPARE(Text(d, IDC_UNC_PARTICLE_REPLICATES), QString("2.64 2.66"));
    // Nothing refused is remembered.
    QVERIFY(Settings()->allKeys().isEmpty());
  }

  // 取消 stops the run: no results, no table, no histogram; the window goes
  // on while it runs, and runs again.
  void cancelLeavesNoResults() {
    CUncertaintyDlg d(ReadmeInput());
    QVERIFY(ShowActive(d));
    QVERIFY(StartLongRun(d));
    TypeInto(d, IDC_UNC_CLASSES, "2");
    QCOMPARE(Text(d, IDC_UNC_CLASSES), QString("2"));
    QVERIFY(!ButtonOf(d, IDC_UNC_COMPUTE)->isEnabled());
    Click(d, IDC_UNC_STOP);
    QVERIFY(QTest::qWaitFor([&] { return !d.Running(); }, 60000));
    QVERIFY(!d.Results());
    QVERIFY(d.Histogram() == nullptr);
    QVERIFY(d.Table()->item(0, 1) == nullptr);
    QVERIFY(Label(d, IDC_UNC_SUMMARY).contains("取消"));
    QVERIFY(m_session->Log().messages.empty());

    TypeInto(d, IDC_UNC_TRIALS, "2000");
    QVERIFY(ComputeAndWait(d));
    QVERIFY(d.Results().has_value());
    QCOMPARE(d.Results()->trials, std::size_t{2000});
  }

  void closingWhileItRunsStopsAndWaits_data() {
    QTest::addColumn<Closing>("closing");
    QTest::newRow("the close box") << Closing::CloseBox;
    QTest::newRow("Escape") << Closing::Escape;
    QTest::newRow("the window destroyed") << Closing::Destroyed;
  }
  void closingWhileItRunsStopsAndWaits() {
    QFETCH(Closing, closing);
    auto d = std::make_unique<CUncertaintyDlg>(ReadmeInput());
    QVERIFY(ShowActive(*d));
    QVERIFY(StartLongRun(*d));
    QElapsedTimer clock;
    clock.start();
    switch (closing) {
      case Closing::CloseBox: d->close(); break;
      case Closing::Escape: QTest::keyClick(d->focusWidget(), Qt::Key_Escape); break;
      case Closing::Destroyed: d.reset(); break;
    }
    QApplication::processEvents();
    QVERIFY2(clock.elapsed() < 60000, "the run was not stopped");
    if (d) {
      QVERIFY(!d->isVisible());
      QVERIFY(!d->Running());
      QVERIFY(!d->Results());
    }
    QVERIFY(m_session->Log().messages.empty());
  }

  // What 计算 accepts opens the next window, in this launch or the next;
  // the seed starts at its fixed value every time.
  void theDefaultsAreRemembered() {
    {
      CUncertaintyDlg first(ReadmeInput());
      QVERIFY(ShowActive(first));
      QCOMPARE(Text(first, IDC_UNC_PARTICLE_DENSITY), QString("0.02"));
      QCOMPARE(Text(first, IDC_UNC_TRIALS), QString("100000"));
      TypeInto(first, IDC_UNC_PARTICLE_DENSITY, "0.03");
      TypeInto(first, IDC_UNC_BULK_DENSITY, "0.1");
      TypeInto(first, IDC_UNC_CLASSES, "0");
      TypeInto(first, IDC_UNC_TRIALS, "3000");
      TypeInto(first, IDC_UNC_SEED, "7");
      QVERIFY(ComputeAndWait(first));
      QCOMPARE(first.Results()->seed, std::uint64_t{7});
    }
    CUncertaintyDlg second(ReadmeInput());
    QVERIFY(ShowActive(second));
    QCOMPARE(Text(second, IDC_UNC_PARTICLE_DENSITY), QString("0.03"));
    QCOMPARE(Text(second, IDC_UNC_BULK_DENSITY), QString("0.1"));
    QCOMPARE(Text(second, IDC_UNC_CLASSES), QString("0"));
    QCOMPARE(Text(second, IDC_UNC_TRIALS), QString("3000"));
    QCOMPARE(Text(second, IDC_UNC_SEED), QString::number(calc::kDefaultSeed));
  }

  void aStoredValueItCannotUseGivesTheDefault_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("negative") << "-0.5";
    QTest::newRow("not finite") << "inf";
    QTest::newRow("not a number") << "nan";
    QTest::newRow("a word") << "abc";
  }
  void aStoredValueItCannotUseGivesTheDefault() {
    QFETCH(QString, stored);
    {
      const std::unique_ptr<QSettings> settings = Settings();
      for (const char* key : {"uncertainty/particleDensity", "uncertainty/bulkDensity", "uncertainty/composition",
                              "uncertainty/trials"}) {
        settings->setValue(key, stored);
      }
    }
    const UncertaintyDefaults builtIn;
    const UncertaintyDefaults read = RememberedUncertaintyDefaults();
    QCOMPARE(read.particleDensity, builtIn.particleDensity);
    QCOMPARE(read.bulkDensity, builtIn.bulkDensity);
    QCOMPARE(read.classes, builtIn.classes);
    QCOMPARE(read.trials, builtIn.trials);
    CUncertaintyDlg d(ReadmeInput());
    QVERIFY(ShowActive(d));
    QCOMPARE(Text(d, IDC_UNC_BULK_DENSITY), QString("0.05"));
  }

  // Opened from the main window: every field as it was, and no workbook
  // touched, the ones made at start-up included.
  void theMainWindowKeepsItsFieldsAndNoWorkbookIsWritten() {
    QVERIFY(m_session->Show());
    CMainCalcDlg& d = m_session->Dialog();
    RunWholeChain(d);
    const QStringList fields = FieldTexts(d);
    const QMap<QString, QByteArray> files = FolderDigest(m_session->Dir().Path());
    QVERIFY(!files.isEmpty());
    QVERIFY(ComputeFromMainWindow(d, 2000));
    QCOMPARE(FieldTexts(d), fields);
    QCOMPARE(FolderDigest(m_session->Dir().Path()), files);
    QCOMPARE(d.RunCount(), 1);
    QVERIFY(m_session->Log().messages.empty());
  }

  void densitiesTheChainRefusesKeepTheWindowShut() {
    QVERIFY(m_session->Show());
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_PARTICLE_DENSITY, "1.25");
    TypeInto(d, IDC_BULK_DENSITY, "2.65");
    LeaveWithTab(d);
    bool opened = false;
    WhenModalOpens([&](QWidget* modal) {
      opened = dynamic_cast<CUncertaintyDlg*>(modal) != nullptr;
      QTest::keyClick(modal, Qt::Key_Escape);
    }, 50);
    QTest::keyClick(d.focusWidget(), Qt::Key_U, Qt::ControlModifier);
    QTest::qWait(800);
    QVERIFY(!opened);
    QCOMPARE(m_session->Log().Texts(), std::vector<std::string>{"土壤密度必须大于土壤容重"});
    QCOMPARE(Text(d, IDC_BULK_DENSITY), QString("2.65"));
  }

  // The report of 理论曲线 states the window's last results while the
  // fields hold the inputs they were computed for, and not once one changed.
  void theReportStatesTheUncertaintyOfTheFields_data() {
    QTest::addColumn<int>("changedField");  // 0: none
    QTest::addColumn<QString>("typed");
    QTest::newRow("the fields as computed") << 0 << "";
    QTest::newRow("the bulk density changed") << int(IDC_BULK_DENSITY) << "1.3";
    QTest::newRow("a class changed") << kCompositionClasses[4].percentId << "21";
  }
  void theReportStatesTheUncertaintyOfTheFields() {
    QFETCH(int, changedField);
    QFETCH(QString, typed);
    QVERIFY(m_session->Show());
    CMainCalcDlg& d = m_session->Dialog();
    RunWholeChain(d);
    QVERIFY(ComputeFromMainWindow(d, 2000));
    if (changedField != 0) {
      TypeInto(d, changedField, typed);
      LeaveWithTab(d);
    }
    const QString path = m_session->Dir().File("报告.pdf");
    SetSaveFileResponder([&](const SaveFileRequest&) { return std::optional(path.toStdString()); });
    WhenModalOpens([](QWidget* modal) {
      auto& curves = static_cast<CDialog&>(*modal);
      Click(curves, IDC_EXPORT_REPORT);
      QTest::keyClick(curves.focusWidget(), Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    QVERIFY(m_session->Log().messages.empty());
    const QString page = PdfText(path);
    QVERIFY(page.contains("土壤物理性质计算报告"));
    const calc::UncertaintyResults expected = ExpectedRun(ReadmeInput(), 0.02, 0.05, 1.0, 2000);
    const QString run = QString::fromStdString(calc::RunText(expected));
    if (changedField != 0) {
      QVERIFY2(!page.contains("测量不确定度") && !page.contains(run), qPrintable(page));
      return;
    }
    QVERIFY2(page.contains("测量不确定度"), qPrintable(page));
    QVERIFY2(page.contains(run), qPrintable(page));
  }

 private:
  QTemporaryDir m_config;
  std::unique_ptr<MainWindowSession> m_session;
};

QTEST_MAIN(UncertaintyWindowTest)
#include "uncertainty_window_test.moc"
