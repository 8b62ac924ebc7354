// The reference chart: the theoretical porosity Ki% of every structure
// combination on the 2% grid, with the coefficient A of the Kmax table
// under it. The values come from the program's own calculation library.
#include "calc/aggregate.h"
#include "calc/structure.h"
#include "pictures.h"
#include "typeset.h"

#include <QColor>

using namespace Qt::StringLiterals;

namespace pictures {

namespace {

constexpr QRgb kHeaderTint = qRgb(221, 232, 244);
constexpr QRgb kStripe = qRgb(242, 242, 242);
constexpr QRgb kRule = qRgb(150, 150, 150);

constexpr int kSteps = 51;        // 0, 2, ... 100
constexpr int kTitleTop = 10;
constexpr int kTableTop = 82;
constexpr int kRowHeight = 24;
constexpr int kLeadWidth = 78;    // the ε and δ columns
constexpr int kCellWidth = 91;
constexpr int kHeaderRows = 3;    // β, γ, then the ε / δ labels
constexpr int kRows = kHeaderRows + kSteps + 1;  // and the A row

QRect Cell(int left, int row, int x, int width) {
  return {left + x, kTableTop + row * kRowHeight, width, kRowHeight};
}

}  // namespace

QList<QRgb> ChartPalette() {
  // Black to white, then the header tint towards black, so that the
  // anti-aliased text keeps its edges on both backgrounds.
  QList<QRgb> palette;
  constexpr int kGreys = 160;
  for (int i = 0; i < kGreys; ++i) {
    const int v = (255 * i + (kGreys - 1) / 2) / (kGreys - 1);
    palette.push_back(qRgb(v, v, v));
  }
  constexpr int kTints = 256 - kGreys;
  for (int i = 0; i < kTints; ++i) {
    const auto blend = [&](int c) { return c * (kTints - i) / kTints; };
    palette.push_back(
        qRgb(blend(qRed(kHeaderTint)), blend(qGreen(kHeaderTint)), blend(qBlue(kHeaderTint))));
  }
  return palette;
}

void DrawReferenceChart(QPainter& painter, QSize size) {
  const int tableWidth = 2 * kLeadWidth + kSteps * kCellWidth;
  const int left = (size.width() - tableWidth) / 2;
  const int dataLeft = 2 * kLeadWidth;
  const QFont value = MakeFont(kSans, 16);
  const QFont header = MakeFont(kSans, 16, true);
  const Fonts note{MakeFont(kSerif, 19), MakeFont(kSong, 19)};

  PaintCentred(painter, Text(u"土壤结构理论值参考表"_s, MakeFont(kHei, 30)),
               QRectF(0, kTitleTop, size.width(), 36), "chart title");
  PaintCentred(painter,
               Mixed(u"理论孔隙度 Ki% = (0.006501β + 0.005354γ)δ + 0.2146ε（各百分含量以百分数的"
                     u"数值计）；末行 A 为全团粒组合（ε = 0，δ = 100%）的团粒系数，"
                     u"用以查孔隙度最大值 Kmax"_s,
                     note),
               QRectF(0, kTitleTop + 40, size.width(), 28), "chart note");

  // Backgrounds: the header rows and the A row tinted, every other value
  // row striped so that a row can be followed across the width.
  const QRect headerArea(left, kTableTop, tableWidth, kHeaderRows * kRowHeight);
  painter.fillRect(headerArea, QColor(kHeaderTint));
  painter.fillRect(Cell(left, kRows - 1, 0, tableWidth), QColor(kHeaderTint));
  for (int r = 0; r < kSteps; r += 2) {
    painter.fillRect(Cell(left, kHeaderRows + r, 0, tableWidth), QColor(kStripe));
  }

  const auto put = [&](const QString& text, const QFont& font, const QRect& cell) {
    PaintCentred(painter, Text(text, font), cell, "chart cell");
  };
  put(u"β%"_s, header, Cell(left, 0, 0, 2 * kLeadWidth));
  put(u"γ%"_s, header, Cell(left, 1, 0, 2 * kLeadWidth));
  put(u"ε%"_s, header, Cell(left, 2, 0, kLeadWidth));
  put(u"δ%"_s, header, Cell(left, 2, kLeadWidth, kLeadWidth));
  PaintCentred(painter, Mixed(u"理论孔隙度 Ki%"_s, {header, MakeFont(kHei, 17)}),
               Cell(left, 2, dataLeft, kSteps * kCellWidth), "Ki% label");
  put(u"A"_s, header, Cell(left, kRows - 1, 0, 2 * kLeadWidth));

  for (int c = 0; c < kSteps; ++c) {
    const int beta = 2 * c;
    const int x = dataLeft + c * kCellWidth;
    put(QString::number(beta), header, Cell(left, 0, x, kCellWidth));
    put(QString::number(100 - beta), header, Cell(left, 1, x, kCellWidth));
    // Row r of the table stands for beta = 2(r - 1), this very column.
    put(QString::number(calc::KmaxTable[static_cast<std::size_t>(c)].coefficientA, 'f', 4),
        value, Cell(left, kRows - 1, x, kCellWidth));
  }
  for (int r = 0; r < kSteps; ++r) {
    const int epsilon = 2 * r;
    const int delta = 100 - epsilon;
    const int row = kHeaderRows + r;
    put(QString::number(epsilon), header, Cell(left, row, 0, kLeadWidth));
    put(QString::number(delta), header, Cell(left, row, kLeadWidth, kLeadWidth));
    for (int c = 0; c < kSteps; ++c) {
      const int beta = 2 * c;
      const double ki = calc::TheoreticalPorosity(epsilon, delta, beta, 100 - beta);
      put(QString::number(ki, 'f', 3), value,
          Cell(left, row, dataLeft + c * kCellWidth, kCellWidth));
    }
  }

  // Grid: thin rules between cells, heavy ones round the table and after
  // the headers and the leading columns. The Ki% label spans the data
  // columns, so their rules skip its row.
  const int bottom = kTableTop + kRows * kRowHeight;
  const int labelTop = kTableTop + 2 * kRowHeight;
  const int valuesTop = kTableTop + kHeaderRows * kRowHeight;
  const int aTop = bottom - kRowHeight;
  painter.setPen(QPen(QColor(kRule), 1));
  for (int row = 1; row < kRows; ++row) {
    const int y = kTableTop + row * kRowHeight;
    painter.drawLine(left, y, left + tableWidth - 1, y);
  }
  for (int c = 1; c < kSteps; ++c) {
    const int x = left + dataLeft + c * kCellWidth;
    painter.drawLine(x, kTableTop, x, labelTop);
    painter.drawLine(x, valuesTop, x, bottom - 1);
  }
  painter.drawLine(left + kLeadWidth, labelTop, left + kLeadWidth, aTop);
  painter.setPen(QPen(Qt::black, 2));
  painter.drawRect(QRectF(left, kTableTop, tableWidth, bottom - kTableTop));
  painter.drawLine(left + dataLeft, kTableTop, left + dataLeft, bottom);
  painter.drawLine(left, valuesTop, left + tableWidth, valuesTop);
  painter.drawLine(left, aTop, left + tableWidth, aTop);
  painter.setPen(Qt::black);
}

}  // namespace pictures
