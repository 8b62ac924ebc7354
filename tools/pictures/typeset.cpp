/*
 * Builds formulas as trees of boxes. Each function measures its parts at once and stores a paint
 * closure with its own copies of them, so nothing is drawn until the outermost box is painted.
 * Text is the leaf that draws glyphs; the composing functions place their parts relative to a
 * baseline, with y growing downwards. PaintCentred starts the drawing. A missing font, a missing
 * glyph or a box too big for its area ends the program through qFatal.
 */
#include "typeset.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pictures {

namespace {

// The italic slant of variables: x moves right by this much per pixel of
// height above the baseline.
constexpr qreal kSlant = 0.2;

// Ideographs beyond U+FFFF fall outside both ranges, so Mixed sets them in the Latin font.
bool IsHan(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

void RequireGlyphs(const QString& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  // Walks whole code points, so a character stored as a surrogate pair is looked up once.
  for (const char32_t c : text.toUcs4()) {
    if (!metrics.inFontUcs4(c)) {
      qFatal("%s has no glyph for U+%04X", qPrintable(font.family()),
             static_cast<unsigned>(c));
    }
  }
}

QPointF Whole(QPointF p) { return {std::round(p.x()), std::round(p.y())}; }

}  // namespace

QFont MakeFont(const QString& family, int pixelSize, bool bold) {
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setStyleStrategy(QFont::StyleStrategy(
      QFont::NoFontMerging | QFont::NoSubpixelAntialias | QFont::PreferAntialias));
  // An explicit hinting keeps the glyphs independent of the machine's
  // fontconfig defaults.
  font.setHintingPreference(QFont::PreferFullHinting);
  // QFont keeps the family it was asked for, while QFontInfo tells what was matched, so this
  // comparison is what reveals a substitute.
  const QFontInfo info(font);
  if (info.family() != family || info.bold() != bold) {
    qFatal("font %s%s is not installed (got %s)", qPrintable(family),
           bold ? " bold" : "", qPrintable(info.family()));
  }
  return font;
}

Box Text(const QString& text, const QFont& font) {
  RequireGlyphs(text, font);
  const QFontMetricsF metrics(font);
  const QRectF ink = metrics.tightBoundingRect(text);
  Box box;
  box.width = metrics.horizontalAdvance(text);
  // Ink is measured from the baseline, so its top is normally negative. Clamping keeps the
  // baseline inside the extent: a minus sign with ink from -5 to -4 gets ascent 5 and descent 0.
  box.ascent = std::max<qreal>(0, -ink.top());
  box.descent = std::max<qreal>(0, ink.bottom());
  box.paint = [text, font](QPainter& painter, QPointF origin) {
    painter.setFont(font);
    painter.drawText(Whole(origin), text);
  };
  return box;
}

Box Mixed(const QString& text, const Fonts& fonts) {
  std::vector<Box> runs;
  QString run;
  bool runIsHan = false;
  for (const char32_t c : text.toUcs4()) {
    const bool han = IsHan(c);
    // A change of script closes the run, so "λ孔隙n" becomes three boxes. The last run has no change
    // after it and is added after the loop.
    if (!run.isEmpty() && han != runIsHan) {
      runs.push_back(Text(run, runIsHan ? fonts.han : fonts.latin));
      run.clear();
    }
    runIsHan = han;
    run += QString::fromUcs4(&c, 1);
  }
  if (!run.isEmpty()) runs.push_back(Text(run, runIsHan ? fonts.han : fonts.latin));
  return Row(std::move(runs));
}

Box Slanted(const QString& text, const QFont& font) {
  Box box = Text(text, font);
  const auto upright = box.paint;
  // The slant leans the top of the glyphs to the right: give it room.
  box.width += kSlant * box.ascent * 0.5;
  box.paint = [upright](QPainter& painter, QPointF origin) {
    painter.save();
    // Moving to the origin first makes the shear pivot on the baseline; otherwise the shift would
    // depend on where the box stands. Ink 10 pixels up moves right by 2, and the width above grows
    // by half of that, 1.
    painter.translate(Whole(origin));
    painter.shear(-kSlant, 0);
    upright(painter, QPointF(0, 0));
    painter.restore();
  };
  return box;
}

Box Space(qreal width) {
  Box box;
  box.width = width;
  box.paint = [](QPainter&, QPointF) {};
  return box;
}

Box Row(std::vector<Box> boxes) {
  Box row;
  for (const Box& b : boxes) {
    row.width += b.width;
    row.ascent = std::max(row.ascent, b.ascent);
    row.descent = std::max(row.descent, b.descent);
  }
  row.paint = [boxes = std::move(boxes)](QPainter& painter, QPointF origin) {
    // The position stays fractional and Text rounds only when drawing, so errors do not add up:
    // widths of 3.4 put three texts at 0, 3 and 7. A box without a paint function still takes up
    // its width.
    qreal x = origin.x();
    for (const Box& b : boxes) {
      if (b.paint) b.paint(painter, QPointF(x, origin.y()));
      x += b.width;
    }
  };
  return row;
}

Box Scripts(Box base, Box sub, Box sup, qreal drop, qreal rise) {
  Box scripts;
  scripts.width = std::max(sub.width, sup.width);
  // An absent script is a default Box with no paint function and must not count, or its offset
  // alone would enlarge the extent. A subscript with ascent 7 and descent 2, dropped by 3, reaches
  // 4 above the baseline and 5 below.
  scripts.ascent = std::max({sup.paint ? sup.ascent + rise : 0,
                             sub.paint ? sub.ascent - drop : 0, qreal(0)});
  scripts.descent = std::max({sub.paint ? sub.descent + drop : 0,
                              sup.paint ? sup.descent - rise : 0, qreal(0)});
  scripts.paint = [sub, sup, drop, rise](QPainter& painter, QPointF origin) {
    if (sub.paint) sub.paint(painter, QPointF(origin.x(), origin.y() + drop));
    if (sup.paint) sup.paint(painter, QPointF(origin.x(), origin.y() - rise));
  };
  return Row({std::move(base), std::move(scripts)});
}

Box Sub(Box base, Box sub, qreal drop) {
  return Scripts(std::move(base), std::move(sub), Box{}, drop, 0);
}

Box Sup(Box base, Box sup, qreal rise) {
  return Scripts(std::move(base), Box{}, std::move(sup), 0, rise);
}

Box Fraction(Box numerator, Box denominator, qreal axis, qreal gap, qreal rule) {
  const qreal pad = 1;
  Box box;
  box.width = std::max(numerator.width, denominator.width) + 2 * pad;
  // With axis 5, gap 2, rule 1 and both parts 10 high, the ascent is 17 and the descent 8,
  // together the 25 pixels of the stack. Both parts need a paint function, as it is called
  // untested.
  box.ascent = axis + gap + numerator.Height();
  box.descent = rule + gap + denominator.Height() - axis;
  box.paint = [numerator, denominator, axis, gap, rule, width = box.width, pad](
                  QPainter& painter, QPointF origin) {
    const QPointF o = Whole(origin);
    const qreal barTop = o.y() - std::round(axis);
    painter.fillRect(QRectF(o.x(), barTop, std::round(width), rule), painter.pen().color());
    const qreal inner = width - 2 * pad;
    numerator.paint(painter, QPointF(o.x() + pad + (inner - numerator.width) / 2,
                                     barTop - gap - numerator.descent));
    denominator.paint(painter, QPointF(o.x() + pad + (inner - denominator.width) / 2,
                                       barTop + rule + gap + denominator.ascent));
  };
  return box;
}

Box Limits(Box op, Box below, Box above, qreal gap) {
  Box box;
  box.width = std::max({op.width, below.width, above.width});
  box.ascent = op.ascent + gap + above.Height();
  box.descent = op.descent + gap + below.Height();
  // The operator keeps its own baseline, so the result still lines up with its neighbours in a
  // Row.
  box.paint = [op, below, above, gap, width = box.width](QPainter& painter, QPointF origin) {
    const auto centred = [&](const Box& b) { return origin.x() + (width - b.width) / 2; };
    op.paint(painter, QPointF(centred(op), origin.y()));
    below.paint(painter,
                QPointF(centred(below), origin.y() + op.descent + gap + below.ascent));
    above.paint(painter,
                QPointF(centred(above), origin.y() - op.ascent - gap - above.descent));
  };
  return box;
}

void PaintCentred(QPainter& painter, const Box& box, const QRectF& area, const char* what) {
  if (box.width > area.width() || box.Height() > area.height()) {
    qFatal("%s does not fit: %.1f x %.1f in %.0f x %.0f", what, box.width, box.Height(),
           area.width(), area.height());
  }
  // Centres the ink extent, not the baseline: in an area 20 high, ascent 10 and descent 4 leave 3
  // above, so the baseline is 13 below the top.
  const QPointF origin(area.left() + (area.width() - box.width) / 2,
                       area.top() + (area.height() - box.Height()) / 2 + box.ascent);
  box.paint(painter, Whole(origin));
}

}  // namespace pictures
