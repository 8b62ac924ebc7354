#include "ui/uncertainty_report.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <array>
#include <vector>

#include "calc/uncertainty_text.h"
#include "ui/theory_charts.h"

namespace {

// A result's three texts: its name, its value with U, its interval.
using RowTexts = std::array<QString, 3>;

// The value and U carry the unit, so that the interval, and the name, can
// go without it and the six rows fit the page in two columns.
RowTexts RowOf(const calc::UncertaintyResults& results, const calc::SampleTexts& texts, std::size_t q) {
  const calc::StatedQuantity& quantity = calc::kStatedQuantities[q];
  const calc::StatedUncertainty stated = calc::StateUncertainty(results.results[q], texts.*quantity.text);
  return {QString::fromUtf8(quantity.label), QString::fromStdString(calc::ExpandedText(stated, quantity.unit)),
          QStringLiteral("95% 区间 ") + QString::fromStdString(calc::IntervalText(stated, ""))};
}

// Rows of three texts down a column, each text in a part as wide as the
// widest of its kind, the parts a blank's width apart; returns the bottom.
int DrawRows(QPainter& painter, const std::vector<RowTexts>& rows, const QRect& column) {
  const QFontMetrics metrics = painter.fontMetrics();
  const int rowHeight = metrics.height();
  const int blank = metrics.horizontalAdvance(QStringLiteral("　"));
  std::array<int, 3> widths{};
  for (const RowTexts& row : rows) {
    for (std::size_t part = 0; part < row.size(); ++part) {
      widths[part] = std::max(widths[part], metrics.horizontalAdvance(row[part]));
    }
  }
  int y = column.top();
  for (const RowTexts& row : rows) {
    painter.setPen(Qt::black);
    int x = column.left();
    for (std::size_t part = 0; part < row.size(); ++part) {
      painter.drawText(QRect(x, y, widths[part] + blank, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, row[part]);
      x += widths[part] + blank;
    }
    y += rowHeight;
    painter.setPen(QPen(QColor(140, 140, 140), 1));
    painter.drawLine(column.left(), y, column.right(), y);
  }
  return y;
}

}  // namespace

int DrawUncertaintySection(QPainter& painter, const calc::UncertaintyResults& results, const calc::SampleTexts& texts,
                           const QRect& area, int tablePoints, int headingPoints) {
  painter.setPen(Qt::black);
  painter.setFont(ChartFont(headingPoints, true));
  const int headingHeight = painter.fontMetrics().height();
  painter.drawText(QRect(area.left(), area.top(), area.width(), headingHeight), Qt::AlignLeft,
                   QStringLiteral("测量不确定度"));
  painter.setFont(ChartFont(tablePoints));
  const int rowHeight = painter.fontMetrics().height();
  const int top = area.top() + headingHeight + rowHeight / 6;
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(area.left(), top, area.right(), top);
  // The first half of the results down the left, the rest down the right.
  const std::size_t half = (calc::kUncertainCount + 1) / 2;
  std::array<std::vector<RowTexts>, 2> columns;
  for (std::size_t q = 0; q < calc::kUncertainCount; ++q) columns[q < half ? 0 : 1].push_back(RowOf(results, texts, q));
  const int gap = area.width() / 40;
  const int width = (area.width() - gap) / 2;
  int y = top;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const QRect column(area.left() + static_cast<int>(c) * (width + gap), top, width, area.bottom() - top);
    y = std::max(y, DrawRows(painter, columns[c], column));
  }
  painter.setPen(Qt::black);
  const QString run = QStringLiteral("结构组合 %1。蒙特卡罗法 %2。")
                          .arg(QString::fromStdString(calc::CombinationText(results)),
                               QString::fromStdString(calc::RunText(results)));
  y += rowHeight / 5;
  const QRect line(area.left(), y, area.width(), area.bottom() - y);
  const QRect used = painter.boundingRect(line, Qt::AlignLeft | Qt::TextWordWrap, run);
  painter.drawText(line, Qt::AlignLeft | Qt::TextWordWrap, run);
  return std::min(used.bottom(), area.bottom());
}
