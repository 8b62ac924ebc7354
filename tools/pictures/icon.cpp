// The program icon: a block of soil profile, its horizons in browns under
// a strip of grass, with a drop of water on it. Drawn as vectors on a
// 256-unit square and scaled to each size.
#include "pictures.h"

#include <QColor>
#include <QPainterPath>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <numbers>

namespace pictures {

namespace {

struct Horizon {
  qreal top;  // y of the boundary above it, in icon units
  QRgb colour;
};

// Top to bottom.
constexpr Horizon kHorizons[] = {
    {44, qRgb(88, 150, 56)},    // grass
    {70, qRgb(72, 47, 30)},     // humus
    {118, qRgb(122, 82, 48)},   // subsoil
    {166, qRgb(176, 136, 80)},  // weathered layer
    {204, qRgb(212, 184, 140)}, // parent material
};

constexpr QRectF kBlock(20, 44, 216, 192);

QPainterPath WavyBand(qreal top, qreal phase) {
  QPainterPath path;
  path.moveTo(kBlock.left(), kBlock.bottom());
  for (int x = 0; x <= 216; x += 8) {
    const qreal y = top + 4 * std::sin(x / 216.0 * 2 * std::numbers::pi + phase);
    path.lineTo(kBlock.left() + x, y);
  }
  path.lineTo(kBlock.right(), kBlock.bottom());
  path.closeSubpath();
  return path;
}

QPainterPath Drop(qreal cx, qreal cy, qreal r) {
  QPainterPath path;
  path.moveTo(cx, cy - 2.1 * r);
  path.cubicTo(cx + 0.25 * r, cy - 1.4 * r, cx + r, cy - 0.8 * r, cx + r, cy);
  path.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), 0, -180);
  path.cubicTo(cx - r, cy - 0.8 * r, cx - 0.25 * r, cy - 1.4 * r, cx, cy - 2.1 * r);
  return path;
}

}  // namespace

void DrawIcon(QPainter& painter, QSize size) {
  painter.scale(size.width() / 256.0, size.height() / 256.0);
  painter.setPen(Qt::NoPen);

  QPainterPath block;
  block.addRoundedRect(kBlock, 26, 26);
  painter.save();
  painter.setClipPath(block);
  // The top horizon fills the block; each one below covers it from its
  // waved boundary down.
  painter.setBrush(QColor(kHorizons[0].colour));
  painter.drawPath(block);
  for (std::size_t i = 1; i < std::size(kHorizons); ++i) {
    painter.setBrush(QColor(kHorizons[i].colour));
    painter.drawPath(WavyBand(kHorizons[i].top, 1.3 * static_cast<qreal>(i)));
  }
  painter.restore();

  // The drop, set off from the soil by a white rim.
  const QPainterPath drop = Drop(178, 118, 44);
  painter.setPen(QPen(Qt::white, 10));
  painter.setBrush(QColor(44, 124, 210));
  painter.drawPath(drop);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(150, 200, 245));
  painter.drawEllipse(QRectF(152, 106, 16, 26));
}

}  // namespace pictures
