// The page of formula notes: how the program computes, section by section,
// in the order the calculators are used. Every formula here is the one the
// calculation library evaluates.
#include "pictures.h"
#include "typeset.h"

#include "calc/composition.h"

#include <QColor>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace pictures {

namespace {

// Sets the page of formula notes from boxes of text and mathematics. DrawFormulaNotes builds each
// line with the small formula helpers and passes it to a Page, which paints it at the cursor y_
// and moves the cursor down. The order of the calls is therefore the order on the page, and
// nothing can be placed above what is already drawn. Lines and tables are measured before they are
// painted, and one that does not fit ends the program, so added text may need a taller picture in
// main.cpp.
constexpr int kMargin = 44;
constexpr int kPitch = 26;  // body line pitch

// Body text and inline formulas: Song for Han, DejaVu Serif for the rest.
constexpr Style kBody{16, 11, 16, 11, 4, 7, true};
// Display formulas, a little larger.
constexpr Style kDisplay{17, 12, 17, 12, 5, 7, true};
// Symbols in the section headings.
constexpr Style kHeading{18, 12, 19, 12, 5, 7};

// The first font serves Latin text and the second Han, as in the other font pairs here.
Box H(const QString& s) { return Mixed(s, {MakeFont(kSans, 18, true), MakeFont(kHei, 19)}); }

// Lays out the page top to bottom; stops the generator when a line is too
// wide or the page runs out.
class Page {
 public:
  // Keeps a reference to the painter, which must stay active for as long as the page is used.
  Page(QPainter& painter, QSize size) : painter_(painter), size_(size) {}

  // From the starting cursor of 24 the two lines take 44 and 30 pixels, the gap 6 and the rule
  // with its space 12, so the first heading starts from 116.
  void Title(const QString& title, const QString& subtitle) {
    Centred(Text(title, MakeFont(kHei, 30)), 44);
    Centred(Text(subtitle, MakeFont(kSong, 16)), 30);
    y_ += 6;
    painter_.fillRect(QRect(kMargin, y_, size_.width() - 2 * kMargin, 2), Qt::black);
    y_ += 12;
  }

  // Takes 40 pixels in all. The 8 above are added first, so the overflow check in Left counts them
  // too.
  void Heading(const Box& heading) {
    y_ += 8;
    Left(heading, 0, 32);
  }

  // A line of body text, indented by two characters.
  void Body(const Box& line) { Left(line, 2 * kBody.hanPx, kPitch); }
  void Body(const QString& text) { Body(kBody.Main(text)); }

  // A display formula (or a row of them), centred, with air around it.
  void Display(const Box& formula) {
    // Rounds up so that the band is a whole number of pixels and never shorter than the formula: a
    // height of 30.2 gives 31 + 8 = 39, leaving 4.4 above and below once Baseline centres it.
    Centred(formula, static_cast<int>(std::ceil(formula.Height())) + 8);
  }

  // A ruled table; each row a list of cells, the first row the header.
  void Table(const std::vector<int>& widths, const std::vector<std::vector<Box>>& rows) {
    // The table takes 4 pixels above, 26 per row and 10 below, so six rows move the cursor by 4 +
    // 156 + 10 = 170.
    constexpr int kRow = 26;
    int width = 0;
    for (const int w : widths) width += w;
    const int left = (size_.width() - width) / 2;
    const int top = y_ + 4;
    // Checked before the first fill, with the space below included, so a table is drawn whole or
    // not at all.
    Require(top + kRow * static_cast<int>(rows.size()) + 10, width, "table");
    painter_.fillRect(QRect(left, top, width, kRow), QColor(232, 232, 232));
    for (std::size_t r = 0; r < rows.size(); ++r) {
      int x = left;
      // The columns are counted from widths, and rows[r][c] is not bounds-checked: each row needs
      // at least as many cells as there are widths, with Space(0) for a blank one.
      for (std::size_t c = 0; c < widths.size(); ++c) {
        PaintCentred(painter_, rows[r][c],
                     QRectF(x, top + static_cast<int>(r) * kRow, widths[c], kRow), "table cell");
        x += widths[c];
      }
    }
    // The grid goes on after the header fill and the text, so the fill cannot cover its lines. The
    // pen stays black and one pixel wide for the lines that follow.
    painter_.setPen(QPen(Qt::black, 1));
    // Runs one past the last row to draw the closing line: six rows need seven lines. The vertical
    // rules do the same.
    for (std::size_t r = 0; r <= rows.size(); ++r) {
      const int y = top + static_cast<int>(r) * kRow;
      painter_.drawLine(left, y, left + width, y);
    }
    int x = left;
    for (std::size_t c = 0; c <= widths.size(); ++c) {
      painter_.drawLine(x, top, x, top + kRow * static_cast<int>(rows.size()));
      // The last pass draws the right edge and has no width left to add.
      if (c < widths.size()) x += widths[c];
    }
    y_ = top + kRow * static_cast<int>(rows.size()) + 10;
  }


 private:
  // The width limit leaves a margin on both sides: on the 795-pixel page it is 795 − 2 × 44 = 707.
  // A bottom equal to the page height still fits. qFatal does not return, so callers need no error
  // path.
  void Require(int bottom, qreal width, const char* what) const {
    if (bottom > size_.height() || width > size_.width() - 2 * kMargin) {
      qFatal("notes: %s overflows the page (bottom %d, width %.0f)", what, bottom, width);
    }
  }

  // Places a box in a band of `height` pixels: baseline so that the ink is
  // centred in the band.
  qreal Baseline(const Box& box, int height) const {
    // With y_ = 100, a band of 40 and a box 20 high with an ascent of 15, the baseline is 100 + 10
    // + 15 = 125. Rounding keeps it on a whole pixel.
    return std::round(y_ + (height - box.Height()) / 2 + box.ascent);
  }

  // Boxes up to 20 pixels high get a baseline that ignores their own height, so a subscript does
  // not shift one body line against the next: at y_ = 200 and height 26 it is 200 + 18.72, rounded
  // to 219. The indent counts towards the width limit.
  void Left(const Box& box, int indent, int height) {
    Require(y_ + height, box.width + indent, "line");
    // Text lines share one baseline grid; only taller lines are centred.
    const qreal baseline = box.Height() > kPitch - 6 ? Baseline(box, height)
                                                      : std::round(y_ + height * 0.72);
    box.paint(painter_, QPointF(kMargin + indent, baseline));
    y_ += height;
  }

  // Centres on the full page width, which equals centring between the margins because both are the
  // same.
  void Centred(const Box& box, int height) {
    Require(y_ + height, box.width, "centred line");
    box.paint(painter_,
              QPointF(std::round((size_.width() - box.width) / 2), Baseline(box, height)));
    y_ += height;
  }

  QPainter& painter_;
  QSize size_;
  int y_ = 24;
};

// Shorthands for the formulas of the page.
Box T(const Style& st, const QString& s) { return st.Main(s); }
Box V(const Style& st, const QString& s) { return st.Var(s); }
// The subscript goes through Script, which suits words such as max; DiSquaredLambda uses ScriptVar
// for its index instead.
Box SubV(const Style& st, const QString& base, const QString& sub) {
  return Sub(st.Var(base), st.Script(sub), st.drop);
}
// Rounding gives 5 for both the 16-pixel body size (4.8) and the 17-pixel display size (5.1).
Box Frac(const Style& st, Box numerator, Box denominator) {
  return Fraction(std::move(numerator), std::move(denominator), std::round(st.mainPx * 0.3),
                  3);
}
// di² λi %
Box DiSquaredLambda(const Style& st) {
  return Row({Scripts(st.Var(u"d"_s), st.ScriptVar(u"i"_s), st.Script(u"2"_s), st.drop,
                      st.rise),
              Space(1), st.LambdaVar(u"i"_s), T(st, u"%"_s)});
}
// Σ di² λi % with its limits
Box CompositionSum(const Style& st) {
  // Σ grows with the style, 8 pixels above its main size, so display formulas get a 25-pixel sign.
  const Box sigma =
      Limits(Text(u"Σ"_s, MakeFont(kSerif, st.mainPx + 8)),
             Row({st.ScriptVar(u"i"_s), st.Script(u"=1"_s)}), st.ScriptVar(u"n"_s), 2);
  return Row({sigma, Space(3), DiSquaredLambda(st)});
}
// Σdi²λi% inline, without limits
Box InlineSum(const Style& st) {
  // Without limits the sum stays low enough for a heading or the numerator of a fraction.
  return Row({T(st, u"Σ"_s), DiSquaredLambda(st)});
}
Box Rho(const Style& st, const QString& sub) {
  return Sub(T(st, u"ρ"_s), st.Script(sub), st.drop);
}
Box Kmax(const Style& st) { return SubV(st, u"K"_s, u"max"_s); }
Box LambdaIj(const Style& st) { return st.LambdaVar(u"ij"_s); }
Box PercentName(const Style& st, const QString& type) {
  return Row({st.Lambda(type), T(st, u"百分数"_s)});
}
Box Eq(const Style& st) { return st.Op(u" = "_s); }

}  // namespace

void DrawFormulaNotes(QPainter& painter, QSize size) {
  Page page(painter, size);
  const Style& b = kBody;
  const Style& d = kDisplay;

  page.Title(u"土壤物理性质计算说明"_s, u"孔隙度、团粒系数、渗透率与土壤水分类型的计算公式"_s);

  page.Heading(H(u"一、原始数据"_s));
  // The power follows a mixed Latin and Han text box, so it is raised on an empty base of no width
  // instead of on the text itself.
  page.Body(Row({T(b, u"土粒密度 "_s), Rho(b, u"s"_s), T(b, u"（g·cm"_s),
                 Sup(Space(0), b.Script(u"−3"_s), b.rise), T(b, u"），土壤容重 "_s),
                 Rho(b, u"b"_s), T(b, u"（g·cm"_s), Sup(Space(0), b.Script(u"−3"_s), b.rise),
                 T(b, u"）；"_s)}));
  page.Body(Row({T(b, u"土壤机械组成：各径级土粒的百分含量 "_s), b.LambdaVar(u"i"_s),
                 T(b, u" %，各径级取径级中值 "_s), SubV(b, u"d"_s, u"i"_s), T(b, u"："_s)}));
  {
    const Fonts cell{MakeFont(kSans, 14), MakeFont(kSong, 15)};
    const auto c = [&](const QString& s) { return Mixed(s, cell); };
    const Box header = Row({c(u"径级中值 "_s), Sub(Slanted(u"d"_s, MakeFont(kSerif, 15)),
                                                   Slanted(u"i"_s, MakeFont(kSerif, 10)), 4),
                             c(u"（cm）"_s)});
    // Coarse to fine, the labels and medians as the program holds them; in
    // two halves side by side.
    QString classes[calc::kSizeClasses][2];
    for (std::size_t k = 0; k < std::size(classes); ++k) {
      classes[k][0] = QString::fromUtf8(calc::kClassLabels[k]);
      classes[k][1] = QString::fromUtf8(calc::kMedianStartTexts[k]);
    }
    constexpr int kHalf = 5;
    std::vector<std::vector<Box>> rows{{c(u"透水径级"_s), header, c(u"透水径级"_s), header}};
    for (int r = 0; r < kHalf; ++r) {
      // Row r pairs class r with class r + 5. The left half is read without a check, so there must
      // be at least five classes, and beyond ten the extra ones would not appear.
      const auto& [label, median] = classes[r];
      std::vector<Box> row{c(label), c(median), Space(0), Space(0)};
      // With fewer than ten classes the right half runs out first, and its remaining cells keep
      // their Space(0).
      if (r + kHalf < static_cast<int>(std::size(classes))) {
        row[2] = c(classes[r + kHalf][0]);
        row[3] = c(classes[r + kHalf][1]);
      }
      rows.push_back(std::move(row));
    }
    page.Table({160, 150, 160, 150}, rows);
  }

  page.Heading(Row({H(u"二、实测土壤孔隙度 "_s), kHeading.Var(u"K"_s), H(u"%"_s)}));
  page.Display(Row({V(d, u"K"_s), T(d, u"%"_s), Eq(d),
                    Frac(d, Row({Rho(d, u"s"_s), d.Op(u" − "_s), Rho(d, u"b"_s)}), Rho(d, u"s"_s)),
                    d.Op(u" × "_s), T(d, u"100"_s)}));
  page.Body(Row({T(b, u"要求 "_s), Rho(b, u"s"_s), b.Op(u" > "_s), Rho(b, u"b"_s),
                 T(b, u"。"_s), V(b, u"K"_s), T(b, u" 取四位小数，以下各式中 "_s), V(b, u"K"_s),
                 T(b, u" 以百分数的数值代入。"_s)}));

  page.Heading(Row({H(u"三、土壤结构组合与团粒系数 "_s), kHeading.Var(u"A"_s)}));
  page.Body(u"土壤由单粒与团粒组成：单粒百分含量 ε%，团粒百分含量 δ% = 100 − ε；"_s);
  page.Body(u"团粒中 55 式团粒 β%，45 式单粒 γ% = 100 − β。各组合的理论孔隙度为"_s);
  // Takes percentages as plain numbers: ε = 0, δ = 100, β = 100, γ = 0 gives 0.006501 × 100 × 100
  // = 65.01. The constants are typed here as text and again in the chart's note, so they must be
  // kept in step with the library by hand.
  page.Display(Row({SubV(d, u"K"_s, u"i"_s), Eq(d), T(d, u"(0.006501β + 0.005354γ)δ + 0.2146ε"_s)}));
  // ε starts at 2 here, hence 50 values against 51 for β. The combinations with ε = 0 belong to
  // the Kmax table of section four.
  page.Body(u"在 ε = 2, 4, …, 100 与 β = 0, 2, …, 100 的 50 × 51 种组合中，取 "_s);
  page.Body(Row({SubV(b, u"K"_s, u"i"_s),
                 T(b, u" 与实测 "_s), V(b, u"K"_s),
                 T(b, u" 最接近的一组 ε、δ、β、γ（同样接近时取 ε、β 小者）。"_s)}));
  page.Body(Row({T(b, u"团粒系数 "_s), V(b, u"A"_s),
                 T(b, u"（ε、δ、β、γ 以小数代入，如 26% 记作 0.26）："_s)}));
  // Takes fractions, unlike the porosity formula above: ε = 0, δ = 1, β = 1, γ = 0 gives 0.7013,
  // and β = 0, γ = 1 gives 0.4142.
  page.Display(Row({V(d, u"A"_s), Eq(d), T(d, u"0.4142(ε + δγ) + 0.7013δβ"_s)}));

  page.Heading(Row({H(u"四、透水土粒数量 "_s), kHeading.LambdaVar(u"ij"_s)}));
  page.Body(Row({T(b, u"在 51 种全团粒组合（ε = 0，δ = 100%，β = 0, 2, …, 100%）的 "_s),
                 V(b, u"A"_s), T(b, u" 值表中"_s)}));
  page.Body(Row({T(b, u"取与 "_s), V(b, u"A"_s),
                 T(b, u" 最接近的一行，其理论孔隙度即孔隙度最大值 "_s), Kmax(b),
                 T(b, u"（53.5427 ～ 65.0112）。"_s)}));
  // For example, K = 50 with Kmax = 62.5 gives 80.
  page.Display(Row({LambdaIj(d), T(d, u"%"_s), Eq(d), Frac(d, V(d, u"K"_s), Kmax(d)),
                    d.Op(u" × "_s), T(d, u"100"_s)}));

  page.Heading(Row({H(u"五、土壤机械组成之和 "_s), InlineSum(kHeading)}));
  // An example of the rule in these lines: with λij = 80 and shares of 20, 30 and 40 from the
  // finest up, the running total is 20, 50, 90. The third class counts only 30 to reach 80, and
  // the 20 is then left out as the finest class that is not zero.
  page.Body(Row({T(b, u"自最细的径级（<0.001mm）起逐级累加 "_s), b.LambdaVar(u"i"_s),
                 T(b, u"：累计不超过 "_s), LambdaIj(b), T(b, u" 的径级全部"_s)}));
  page.Body(Row({T(b, u"计入，使累计超过 "_s), LambdaIj(b),
                 T(b, u" 的一级只计入补足 "_s), LambdaIj(b), T(b, u" 的部分，更粗的径级"_s)}));
  page.Body(u"不计入；最细的一个含量不为零的径级（不是补足的一级时）也不计入。"_s);
  page.Display(Row({CompositionSum(d), Eq(d), T(d, u"Σ"_s),
                    Scripts(d.Var(u"d"_s), d.ScriptVar(u"i"_s), d.Script(u"2"_s), d.drop, d.rise),
                    d.Op(u" × "_s), Frac(d, d.LambdaVar(u"i"_s), T(d, u"100"_s)),
                    T(d, u"（cm²）"_s)}));

  page.Heading(Row({H(u"六、土壤渗透率 "_s), kHeading.Var(u"u"_s)}));
  // Builds the formula twice, first with symbols and then with the constants multiplied out, so
  // that both keep the same shape. Only the leading factor and the denominator differ.
  const auto permeability = [](const Style& st, Box factor, Box denominator) {
    return Row({V(st, u"u"_s), Eq(st),
                Frac(st,
                     Row({std::move(factor), Sup(V(st, u"A"_s), st.Script(u"2"_s), st.rise),
                          T(st, u"("_s), V(st, u"A"_s), st.Op(u"+"_s), T(st, u"1)"_s),
                          Space(4), V(st, u"K"_s), Space(4), InlineSum(st)}),
                     std::move(denominator)),
                st.Op(u" × "_s), T(st, u"0.01"_s)});
  };
  page.Display(permeability(
      d, Row({T(d, u"√2"_s), Space(4), V(d, u"m"_s), Space(3), V(d, u"g"_s), Space(3),
              V(d, u"t"_s), Space(4)}),
      Row({T(d, u"64"_s), V(d, u"v"_s), T(d, u"("_s), V(d, u"A"_s), d.Op(u" + "_s),
           T(d, u"0.5π)"_s)})));
  page.Body(Row({T(b, u"式中 "_s), V(b, u"m"_s), T(b, u" = "_s), V(b, u"H"_s),
                 T(b, u" = 5，"_s), V(b, u"g"_s), T(b, u" = 981 cm·s"_s),
                 Sup(Space(0), b.Script(u"−2"_s), b.rise), T(b, u"，π = 3.1416，"_s),
                 V(b, u"t"_s), T(b, u" = 1 min = 60 s，√2 取 1.414，"_s)}));
  page.Body(Row({V(b, u"v"_s), T(b, u" = 0.0131 cm²·s"_s), Sup(Space(0), b.Script(u"−1"_s), b.rise),
                 T(b, u"（10 °C 时水的运动粘滞系数），"_s), V(b, u"u"_s), T(b, u" 的单位为 mm·min"_s),
                 Sup(Space(0), b.Script(u"−1"_s), b.rise), T(b, u"。"_s)}));
  page.Body(u"代入常数即程序所算之式："_s);
  // These follow from the constants listed above: 1.414 × 5 × 981 × 60 = 416140.2, 64 × 0.0131 =
  // 0.8384 and 0.5 × 3.1416 = 1.5708. Changing one constant means working them out again.
  page.Display(permeability(d, Row({T(d, u"416140.2"_s), Space(3)}),
                            Row({T(d, u"0.8384("_s), V(d, u"A"_s), d.Op(u" + "_s),
                                 T(d, u"1.5708)"_s)})));

  page.Heading(H(u"七、孔隙类型与土壤水分类型"_s));
  {
    const Fonts cell{MakeFont(kSans, 14), MakeFont(kSong, 15)};
    const auto c = [&](const QString& s) { return Mixed(s, cell); };
    page.Table({150, 170, 150}, {{c(u"孔隙类型"_s), c(u"孔隙直径"_s), c(u"所含水分"_s)},
                                 {c(u"空气孔隙"_s), c(u">0.02mm"_s), c(u"重力水"_s)},
                                 {c(u"毛细孔隙"_s), c(u"0.002～0.02mm"_s), c(u"毛细管水"_s)},
                                 {c(u"无效孔隙"_s), c(u"<0.002mm"_s), c(u"无效水"_s)}});
  }
  page.Body(u"各孔隙类型的土粒数量（λ 的下标为径级，单位 mm）："_s);
  // The plus sign goes before every term but the first, as in ShareSumFormula, but with spaces
  // round the signs and in the display style.
  const auto shareSum = [&](const QString& type, const QStringList& classes) {
    std::vector<Box> parts{d.Lambda(type), Eq(d)};
    for (qsizetype i = 0; i < classes.size(); ++i) {
      if (i > 0) parts.push_back(d.Op(u" + "_s));
      parts.push_back(d.Lambda(classes[i]));
    }
    return Row(std::move(parts));
  };
  page.Display(shareSum(u"空"_s, {u"0.5-0.25"_s, u"0.25-0.10"_s, u"0.10-0.05"_s}));
  page.Display(shareSum(u"毛"_s, {u"0.05-0.01"_s, u"0.01-0.003"_s}));
  page.Display(shareSum(u"无"_s, {u"0.003-0.001"_s, u"<0.001"_s}));
  page.Body(Row({T(b, u"各占透水土粒数量 "_s), LambdaIj(b), T(b, u" 的百分数："_s)}));
  {
    const Style& s = kBody;
    const auto percentage = [&](const QString& type) {
      return Row({PercentName(s, type), Eq(s), Frac(s, s.Lambda(type), LambdaIj(s)),
                  s.Op(u" × "_s), T(s, u"100%"_s)});
    };
    // Three fractions share one line, set in the body style; together with the two 28-pixel gaps
    // they must stay within the 707 pixels Require allows.
    page.Display(Row({percentage(u"空"_s), Space(28), percentage(u"毛"_s), Space(28),
                      percentage(u"无"_s)}));
  }
  page.Body(u"饱和持水量：孔隙全部充满水时的持水量，等于 K%，以每立方米土壤中"_s);
  page.Body(u"所含水的质量（kg）表示。各类型的水量为"_s);
  const auto water = [&](const QString& name, const QString& type) {
    return Row({T(d, name), Eq(d), T(d, u"饱和持水量"_s), d.Op(u" × "_s), PercentName(d, type)});
  };
  page.Display(water(u"重力水"_s, u"空"_s));
  page.Display(water(u"毛细管水"_s, u"毛"_s));
  page.Display(water(u"无效水"_s, u"无"_s));
  page.Body(u"田间持水量：重力水排出后土壤所能保持的水量，"_s);
  // Both right-hand sides agree when the three percentages add up to 100: 50 split as 40, 35 and
  // 25% gives 20, 17.5 and 12.5, and 50 − 20 = 17.5 + 12.5 = 30.
  page.Display(Row({T(d, u"田间持水量 = 饱和持水量 − 重力水 = 毛细管水 + 无效水"_s)}));
}

}  // namespace pictures
