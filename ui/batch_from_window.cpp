/*
 * Runs a batch from the window in one blocking call: it asks for the two files, passes them to
 * batch::RunBatch with a progress callback, and reports the outcome in a message box. The file
 * questions go through g_dialogs, whose installed functions replace the standard dialogs.
 * Cancelling either question ends the call before any sample is computed.
 */
#include "ui/batch_from_window.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QProgressDialog>
#include <utility>

#include "batch/batch_run.h"
#include "framework/message_box.h"

namespace {

// Shared by the whole process; each member left empty falls back to its own Qt dialog.
BatchFileDialogs g_dialogs;

// Qt's file dialogs return an empty name when cancelled.
std::optional<std::string> Chosen(const QString& file) {
  if (file.isEmpty()) return std::nullopt;
  return file.toStdString();
}

std::optional<std::string> AskSamplesFile(QWidget* parent) {
  if (g_dialogs.samplesFile) return g_dialogs.samplesFile(parent);
  return Chosen(QFileDialog::getOpenFileName(parent, QStringLiteral("选择样品文件"), QString(),
                                             QStringLiteral("样品 (*.csv *.xls);;所有文件 (*)")));
}

// The results' forms the save dialog offers, each with its extension.
struct ResultsForm {
  // Also a lookup key: ResultsFileOfForm compares the dialog's chosen filter with this exact text.
  const char* filter;
  const char* extension;
};
constexpr ResultsForm kResultsForms[] = {
    {"Excel 97-2003 工作簿 (*.xls)", ".xls"},
    {"Excel 工作簿 (*.xlsx)", ".xlsx"},
    {"UTF-8 CSV (*.csv)", ".csv"},
};

// The save dialog itself asks before a file that exists is replaced.
std::optional<std::string> AskResultsFile(QWidget* parent, const std::string& suggested) {
  // An installed answer is used as it is, without the extension step below.
  if (g_dialogs.resultsFile) return g_dialogs.resultsFile(parent, suggested);
  QStringList filters;
  for (const ResultsForm& form : kResultsForms) filters << QString::fromUtf8(form.filter);
  QString chosenFilter;
  const std::optional<std::string> file =
      Chosen(QFileDialog::getSaveFileName(parent, QStringLiteral("保存计算结果"), QString::fromStdString(suggested),
                                          filters.join(QStringLiteral(";;")), &chosenFilter));
  if (!file) return std::nullopt;
  return ResultsFileOfForm(*file, chosenFilter.toStdString());
}

}  // namespace

std::string ResultsFileOfForm(const std::string& file, const std::string& filter) {
  const QString name = QString::fromStdString(file);
  // A known extension wins over the filter, whatever its case: "out.CSV" stays, while "data.v2"
  // with the CSV filter becomes "data.v2.csv". A filter not in the table leaves the name
  // unchanged.
  for (const ResultsForm& form : kResultsForms) {
    if (name.endsWith(QString::fromUtf8(form.extension), Qt::CaseInsensitive)) return file;
  }
  for (const ResultsForm& form : kResultsForms) {
    if (filter == form.filter) return file + form.extension;
  }
  return file;
}

void SetBatchFileDialogs(BatchFileDialogs dialogs) { g_dialogs = std::move(dialogs); }

void RunBatchFromWindow(QWidget* parent, calc::KachinskySoilType soilType) {
  const std::optional<std::string> samples = AskSamplesFile(parent);
  if (!samples) return;
  const std::optional<std::string> results =
      AskResultsFile(parent, batch::DefaultResultsPath(*samples).string());
  if (!results) return;

  // The range of 0 to 1 is provisional; the first call of step sets the real total.
  QProgressDialog progress(QStringLiteral("正在计算样品……"), QStringLiteral("取消"), 0, 1, parent);
  progress.setWindowTitle(QStringLiteral("批量计算"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  // Otherwise the dialog would reset and hide itself on reaching the maximum, before close() is
  // called.
  progress.setAutoReset(false);
  const auto step = [&progress](std::size_t done, std::size_t total) {
    // The maximum goes first, since a value beyond the current range would not be shown.
    progress.setMaximum(static_cast<int>(total));
    progress.setValue(static_cast<int>(done));
    // Lets the cancel button be pressed between samples.
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  };

  try {
    batch::BatchOptions options;
    options.samples = *samples;
    options.results = *results;
    options.force = true;
    options.soilType = soilType;
    const batch::BatchSummary summary = batch::RunBatch(options, step);
    progress.close();
    // A cancelled run gets the information icon whatever its ExitStatus; a finished one gets it
    // only for status 0.
    const bool allComputed = summary.cancelled || batch::ExitStatus(summary) == 0;
    AfxMessageBox(batch::SummaryText(summary), allComputed ? MB_ICONINFORMATION : MB_ICONWARNING);
  } catch (const batch::BatchFailure& failure) {
    // The progress dialog is closed on this path too, before the box appears. Exceptions of other
    // types pass on to the caller.
    progress.close();
    AfxMessageBox(std::string("批量计算失败：") + failure.what(), MB_ICONSTOP);
  }
}
