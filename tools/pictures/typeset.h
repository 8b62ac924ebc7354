// A very small box model for setting formulas and lines of text with
// QPainter: every box knows its advance width and its ink extent above and
// below the baseline, and paints itself with its baseline origin at a point.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

namespace pictures {

// The installed families the pictures are drawn with. Each is asked for
// without font merging, so a glyph missing from it stops the generator
// instead of silently coming from whatever other font a machine has.
inline const QString kSong = QStringLiteral("AR PL UMing CN");
inline const QString kHei = QStringLiteral("WenQuanYi Micro Hei");
inline const QString kSerif = QStringLiteral("DejaVu Serif");
inline const QString kSans = QStringLiteral("DejaVu Sans");

QFont MakeFont(const QString& family, int pixelSize, bool bold = false);

struct Box {
  qreal width = 0;
  qreal ascent = 0;   // ink above the baseline
  qreal descent = 0;  // ink below the baseline
  std::function<void(QPainter&, QPointF)> paint;

  qreal Height() const { return ascent + descent; }
};

// A pair of fonts for mixed text: Han characters (and the full-width
// punctuation around them) are set in `han`, everything else in `latin`.
struct Fonts {
  QFont latin;
  QFont han;
};

Box Text(const QString& text, const QFont& font);
Box Mixed(const QString& text, const Fonts& fonts);
// Upright font slanted by a shear: the italic of a variable, made the same
// way on every machine whatever italic faces happen to be installed.
Box Slanted(const QString& text, const QFont& font);
Box Space(qreal width);
Box Row(std::vector<Box> boxes);
// base with a subscript lowered by `drop` and a superscript raised by
// `rise`, both starting right after the base.
Box Scripts(Box base, Box sub, Box sup, qreal drop, qreal rise);
Box Sub(Box base, Box sub, qreal drop);
Box Sup(Box base, Box sup, qreal rise);
// A fraction with a bar of `rule` pixels at `axis` above the baseline.
Box Fraction(Box numerator, Box denominator, qreal axis, qreal gap,
             qreal rule = 1);
// A big operator with limits centred under and over it.
Box Limits(Box op, Box below, Box above, qreal gap);
// Font sizes and script offsets of one formula, in pixels. Latin and Greek
// in DejaVu, Han in WenQuanYi Micro Hei, or in AR PL UMing when `song`.
struct Style {
  int mainPx;
  int scriptPx;
  int hanPx;
  int hanScriptPx;
  int drop;  // subscript baseline below the main baseline
  int rise;  // superscript baseline above the main baseline
  bool song = false;

  QString HanFamily() const { return song ? kSong : kHei; }

  Fonts MainFonts() const { return {MakeFont(kSerif, mainPx), MakeFont(HanFamily(), hanPx)}; }
  Fonts ScriptFonts() const {
    return {MakeFont(kSans, scriptPx), MakeFont(HanFamily(), hanScriptPx)};
  }
  Box Main(const QString& s) const { return Mixed(s, MainFonts()); }
  Box Script(const QString& s) const { return Mixed(s, ScriptFonts()); }
  Box Var(const QString& s) const { return Slanted(s, MakeFont(kSerif, mainPx)); }
  Box ScriptVar(const QString& s) const { return Slanted(s, MakeFont(kSerif, scriptPx)); }
  // λ with its subscript: a size class, a pore type, or the variable i/ij.
  Box Lambda(const QString& sub) const { return Sub(TuckedLambda(), Script(sub), drop); }
  Box LambdaVar(const QString& sub) const { return Sub(TuckedLambda(), ScriptVar(sub), drop); }
  // λ's right leg leaves room below: its subscript moves a pixel closer.
  Box TuckedLambda() const {
    Box lambda = Main(QStringLiteral("λ"));
    lambda.width -= 1;
    return lambda;
  }
  // An operator with a thin space on each side.
  Box Op(const QString& s) const {
    const qreal pad = mainPx / 7.0;
    return Row({Space(pad), Main(s), Space(pad)});
  }
};

// Paints the box centred in `area`, on whole pixels; stops the generator
// when it does not fit, naming `what`.
void PaintCentred(QPainter& painter, const Box& box, const QRectF& area,
                  const char* what);

}  // namespace pictures
