#include <QApplication>
#include <QDateTime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/qt_chinese_texts.h"
#include "batch/batch_run.h"
#include "batch/side_by_side.h"
#include "framework/cwinapp.h"
#include "ui/profile_report.h"
#include "ui/sample_report.h"

namespace {
// The exit status of a command line the program does not understand.
constexpr int kExitUsage = 2;

// A batch needs no display: it runs before the window layer starts. Its
// reports are drawn by Qt on the offscreen platform, all dated alike, with
// Qt's texts in Chinese as in the window, on every core: Qt's charts keep
// to the thread that made them, so each core gets a process of its own,
// a copy of this one forked before Qt has started any thread, and Qt
// starts in whichever process draws a first report.
// A drawn report as the batch takes it: its bytes, or what failed.
batch::MadeReport MadeOf(const ReportPdf& pdf) { return {{pdf.bytes.begin(), pdf.bytes.end()}, pdf.failure}; }

int RunBatch(const Invocation& invocation, int argc, char** argv) {
  batch::BatchOptions options;
  options.samples = invocation.samples;
  options.sheet = invocation.sheet;
  if (!invocation.results.empty()) options.results = invocation.results;
  options.force = invocation.force;
  options.soilType = invocation.soilType.value_or(calc::kDefaultSoilType);
  if (invocation.uncertainty) {
    options.uncertainty = batch::BatchUncertainty{invocation.trials.value_or(calc::kDefaultTrials),
                                                  invocation.seed.value_or(calc::kDefaultSeed)};
    options.threads = static_cast<unsigned>(batch::UsableCores());
  }
  if (invocation.reports.empty()) return batch::RunBatchCommand(options, std::cerr);

  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string dateTime =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
  options.reports = invocation.reports;
  options.reportProcesses = batch::UsableCores();
  std::optional<QApplication> application;
  std::optional<SampleReportDrawer> drawer;  // goes before the application
  const auto startQt = [&]() {
    if (application) return;
    application.emplace(argc, argv);
    InstallQtChineseTexts(*application);
    drawer.emplace();
  };
  // Only the bytes: the batch places each file itself, never through a link.
  options.makeReport = [&](const batch::ReportContent& content) {
    startQt();
    // Field by field, wherever the report keeps each one.
    SampleReport report;
    report.details = content.details;
    report.dateTime = dateTime;
    report.texts = content.texts;
    report.poreWater = content.poreWater;
    report.fileName = content.fileName;
    report.soilType = content.soilType;
    report.uncertainty = content.uncertainty;
    return MadeOf(drawer->Draw(report));
  };
  options.makeProfileReport = [&](const batch::ProfileReportContent& content) {
    startQt();
    ProfileReport report;
    report.name = content.name;
    report.dateTime = dateTime;
    report.layers = content.layers;
    report.figures = content.figures;
    report.fileName = content.fileName;
    return MadeOf(ProfileReportPdf(report));
  };
  return batch::RunBatchCommand(options, std::cerr);
}
}  // namespace

// The command line is answered before anything else, so that --help and
// --version neither open a window nor touch a workbook.
int main(int argc, char** argv) {
  const std::vector<CommandLineOption>& options = CommandLineOptions();
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
  if (!parsed.error.empty()) {
    std::cerr << "quorvel: " << parsed.error << "\n" << UsageText(options);
    return kExitUsage;
  }
  switch (parsed.invocation.mode) {
    case Invocation::Mode::Help:
      std::cout << HelpText(options);
      return 0;
    case Invocation::Mode::Version:
      std::cout << VersionText();
      return 0;
    case Invocation::Mode::Batch:
      return RunBatch(parsed.invocation, argc, argv);
    case Invocation::Mode::Window:
      break;
  }
  return AfxWinMain(argc, argv);
}
