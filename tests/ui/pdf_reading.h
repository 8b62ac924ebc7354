// Reads back a PDF the program wrote, with poppler's command-line tools.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace uitest {

// The standard output of a poppler tool run on the file; empty on failure.
inline QString PopplerOutput(const QString& tool, const QStringList& arguments) {
  QProcess process;
  process.start(tool, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString PdfText(const QString& path) {
  return PopplerOutput(QStringLiteral("pdftotext"),
                       {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
}

}  // namespace uitest
