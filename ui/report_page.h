// What every one-page A4 report of the program shares: the PDF's page and
// fonts, the title and the line under it, and the footer.
#pragma once

#include <QIODevice>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

inline constexpr int kReportDotsPerInch = 300;

// "Quorvel <version>", as the reports name the program.
QString ReportProgram();

// Draws one A4 page as PDF into out, the painter's origin the top-left
// corner inside the margins; nullopt when drawn, else what failed.
using ReportPage = std::function<void(QPainter& painter, const QRect& page)>;
std::optional<std::string> DrawReportPdf(QIODevice& out, const QString& title, const ReportPage& drawPage);

// The title across the page, and under it `left` beside the program and
// when the report was made; returns their bottom.
int DrawReportTitle(QPainter& painter, const QString& title, const QString& left, const QString& dateTime,
                    const QRect& page);

// The reports' tables and lines of text, in points.
inline constexpr int kReportTablePoints = 8;

// Lines of text in the pen the painter has, each wrapped to the area's
// width and cut at its bottom; returns their bottom.
int DrawReportLines(QPainter& painter, const QStringList& lines, const QRect& area);

// The footer along the page's bottom: the page, the file and the program;
// returns its top.
int DrawReportFooter(QPainter& painter, const QString& fileName, const QRect& page);
