// What every report page shares.
#include "ui/report_page.h"

#include <algorithm>

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "framework/fonts.h"
#include "ui/theory_charts.h"

namespace {
constexpr qreal kMarginMm = 14;
constexpr int kFooterPoints = 8;
}  // namespace

QString ReportProgram() { return QStringLiteral("Quorvel " QUORVEL_VERSION); }

std::optional<std::string> DrawReportPdf(QIODevice& out, const QString& title, const ReportPage& drawPage) {
  InstallFontSubstitutes();
  QPdfWriter writer(&out);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
  writer.setResolution(kReportDotsPerInch);
  writer.setTitle(title);
  writer.setCreator(ReportProgram());
  QPainter painter;
  if (!painter.begin(&writer)) return "无法开始绘制页面";
  painter.setRenderHint(QPainter::Antialiasing);
  // The painter's origin is the top-left corner inside the margins.
  const QRect paintRect = writer.pageLayout().paintRectPixels(kReportDotsPerInch);
  drawPage(painter, QRect(QPoint(0, 0), paintRect.size()));
  if (!painter.end()) return "页面未能写完";
  return std::nullopt;
}

int DrawReportTitle(QPainter& painter, const QString& title, const QString& left, const QString& dateTime,
                    const QRect& page) {
  int y = page.top();
  painter.setFont(ChartFont(16, true));
  const int titleHeight = painter.fontMetrics().height();
  painter.drawText(QRect(page.left(), y, page.width(), titleHeight), Qt::AlignHCenter, title);
  y += titleHeight;
  painter.setFont(ChartFont(kFooterPoints));
  const int lineHeight = painter.fontMetrics().height();
  const QRect line(page.left(), y, page.width(), lineHeight);
  painter.drawText(line, Qt::AlignLeft, left);
  painter.drawText(line, Qt::AlignRight, QStringLiteral("%1　　生成时间：%2").arg(ReportProgram(), dateTime));
  return y + lineHeight;
}

int DrawReportFooter(QPainter& painter, const QString& fileName, const QRect& page) {
  painter.setFont(ChartFont(kFooterPoints));
  const int height = painter.fontMetrics().height();
  const QRect line(page.left(), page.bottom() - height, page.width(), height);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(line.topLeft(), line.topRight());
  painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("第 1 页，共 1 页"));
  painter.drawText(line, Qt::AlignHCenter | Qt::AlignBottom, fileName);
  painter.drawText(line, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("由 %1 生成").arg(ReportProgram()));
  return line.top();
}

int DrawReportLines(QPainter& painter, const QStringList& lines, const QRect& area) {
  int y = area.top();
  painter.setFont(ChartFont(kReportTablePoints));
  const int spacing = painter.fontMetrics().height() / 5;
  for (const QString& line : lines) {
    y += spacing;
    const QRect room(area.left(), y, area.width(), area.bottom() - y);
    const QRect used = painter.boundingRect(room, Qt::AlignLeft | Qt::TextWordWrap, line);
    painter.drawText(room, Qt::AlignLeft | Qt::TextWordWrap, line);
    y = std::min(used.bottom(), area.bottom());
  }
  return y;
}
