// The small formula, unit and symbol pictures: black on white, each set at
// font sizes chosen for its own pixel size.
#include "pictures.h"
#include "typeset.h"

using namespace Qt::StringLiterals;

namespace pictures {

namespace {

// Draws the small formula, unit and symbol pictures, each built as a tree of boxes and centred on
// its whole canvas. The helpers turn a Style and a few strings into a Box; each Draw function
// picks the style and strings and hands the result to Paint. The functions match DrawFunction, so
// the picture table in main.cpp can point at them, and that table also fixes the size each
// receives. They set neither pen nor background: the caller must have filled the canvas white and
// chosen a black pen.
void Paint(QPainter& painter, QSize size, const Box& box, const char* what) {
  PaintCentred(painter, box, QRectF(QPointF(0, 0), size), what);
}

// λ<type>百分数: the share of a pore type as a percentage of λij.
Box PercentSymbol(const Style& st, const QString& type) {
  return Row({st.Lambda(type), st.Main(u"百分数"_s)});
}

// λ<type>百分数 = λ<type> / λij × 100%
Box PercentageFormula(const Style& st, const QString& type) {
  const Box fraction =
      Fraction(st.Lambda(type), st.LambdaVar(u"ij"_s), st.mainPx * 0.32, 2);
  return Row({PercentSymbol(st, type), st.Op(u"="_s), Space(2), fraction, st.Op(u"×"_s),
              st.Main(u"100%"_s)});
}

// <water> = 饱和持水量 × λ<type>百分数
Box WaterFormula(const Style& st, const QString& water, const QString& type) {
  return Row({st.Main(water), st.Op(u"="_s), st.Main(u"饱和持水量"_s), st.Op(u"×"_s),
              PercentSymbol(st, type)});
}

// λ<type> = λ<class> + λ<class> + ...
Box ShareSumFormula(const Style& st, const QString& type, const QStringList& classes) {
  // For n classes the row gets 2n + 1 boxes: the name, the equals sign, n terms and n − 1 plus
  // signs. Three classes give seven.
  std::vector<Box> parts{st.Lambda(type), st.Op(u"="_s)};
  for (qsizetype i = 0; i < classes.size(); ++i) {
    if (i > 0) parts.push_back(st.Op(u"+"_s));
    parts.push_back(st.Lambda(classes[i]));
  }
  return Row(std::move(parts));
}

// Main window pictures, 20 pixels high except the composition sum.
constexpr Style kUnit{13, 9, 13, 9, 4, 6};

// Size and rise both come from kUnit, so the unit pictures stay alike. Callers pass a true minus
// sign (−), not a hyphen, in the power.
Box UnitWithPower(const QString& base, const QString& power) {
  return Sup(kUnit.Main(base), kUnit.Script(power), kUnit.rise);
}

// Pore window formulas and symbols.
constexpr Style kShare{12, 8, 12, 9, 4, 6};
// Shared by three pictures, 131 to 136 pixels wide and 40 to 42 high in main.cpp; a larger font
// has to fit the smallest of them.
constexpr Style kFraction{12, 9, 11, 9, 4, 6};
// The 毛细管水 formula has one character more than the other two, and its canvas is 195 pixels wide
// against their 183. Check all three after a change here.
constexpr Style kWater{12, 9, 12, 9, 4, 6};
// The tightest canvas for this style is that of λ无, 18 by 17 pixels.
constexpr Style kSymbol{14, 9, 9, 10, 4, 6};
constexpr Style kPercentSymbol{12, 9, 9, 8, 4, 6};

}  // namespace

void DrawDensityUnit(QPainter& p, QSize size) {
  Paint(p, size, UnitWithPower(u"g·cm"_s, u"−3"_s), "g·cm⁻³");
}

void DrawClassShare(QPainter& p, QSize size) {
  constexpr Style st{16, 11, 16, 11, 4, 7};
  Paint(p, size, st.LambdaVar(u"i"_s), "λi");
}

void DrawCompositionSum(QPainter& p, QSize size) {
  constexpr Style st{15, 10, 15, 10, 4, 6};
  // The sign's font size is given directly, so changing st resizes the limits and the terms but
  // leaves Σ at 20.
  const Box sigma = Limits(Text(u"Σ"_s, MakeFont(kSerif, 20)),
                           Row({st.ScriptVar(u"i"_s), st.Script(u"=1"_s)}),
                           st.ScriptVar(u"n"_s), 1);
  // One Scripts call attaches index and power to the same d; nesting Sub in Sup would make the
  // subscripted box the base of the power.
  const Box d = Scripts(st.Var(u"d"_s), st.ScriptVar(u"i"_s), st.Script(u"2"_s), st.drop,
                        st.rise);
  Paint(p, size,
        Row({sigma, Space(3), d, Space(2), st.LambdaVar(u"i"_s), Space(1), st.Main(u"%"_s)}),
        "Σ di² λi %");
}

void DrawAreaUnit(QPainter& p, QSize size) {
  Paint(p, size, UnitWithPower(u"cm"_s, u"2"_s), "cm²");
}

void DrawPermeability(QPainter& p, QSize size) {
  constexpr Style st{17, 11, 17, 11, 4, 7};
  Paint(p, size, st.Var(u"u"_s), "u");
}

void DrawSpeedUnit(QPainter& p, QSize size) {
  Paint(p, size, UnitWithPower(u"mm·min"_s, u"−1"_s), "mm·min⁻¹");
}

void DrawPi(QPainter& p, QSize size) {
  Paint(p, size, kUnit.Main(u"π=3.1416"_s), "π=3.1416");
}

// The class lists of the three share sums are repeated in DrawFormulaNotes, so a change to the
// grouping has to be made in both places.
void DrawAirShareSum(QPainter& p, QSize size) {
  Paint(p, size,
        ShareSumFormula(kShare, u"空"_s, {u"0.5-0.25"_s, u"0.25-0.10"_s, u"0.10-0.05"_s}),
        "λ空 sum");
}

void DrawAirPercentage(QPainter& p, QSize size) {
  Paint(p, size, PercentageFormula(kFraction, u"空"_s), "λ空百分数 formula");
}

void DrawGravityWater(QPainter& p, QSize size) {
  Paint(p, size, WaterFormula(kWater, u"重力水"_s, u"空"_s), "重力水 formula");
}

void DrawCapillaryShareSum(QPainter& p, QSize size) {
  Paint(p, size, ShareSumFormula(kShare, u"毛"_s, {u"0.05-0.01"_s, u"0.01-0.003"_s}),
        "λ毛 sum");
}

void DrawCapillaryPercentage(QPainter& p, QSize size) {
  Paint(p, size, PercentageFormula(kFraction, u"毛"_s), "λ毛百分数 formula");
}

void DrawCapillaryWater(QPainter& p, QSize size) {
  Paint(p, size, WaterFormula(kWater, u"毛细管水"_s, u"毛"_s), "毛细管水 formula");
}

void DrawIneffectiveShareSum(QPainter& p, QSize size) {
  Paint(p, size, ShareSumFormula(kShare, u"无"_s, {u"0.003-0.001"_s, u"<0.001"_s}),
        "λ无 sum");
}

void DrawIneffectivePercentage(QPainter& p, QSize size) {
  Paint(p, size, PercentageFormula(kFraction, u"无"_s), "λ无百分数 formula");
}

void DrawIneffectiveWater(QPainter& p, QSize size) {
  Paint(p, size, WaterFormula(kWater, u"无效水"_s, u"无"_s), "无效水 formula");
}

void DrawAirShareSymbol(QPainter& p, QSize size) {
  Paint(p, size, kSymbol.Lambda(u"空"_s), "λ空");
}

void DrawAirPercentSymbol(QPainter& p, QSize size) {
  Paint(p, size, PercentSymbol(kPercentSymbol, u"空"_s), "λ空百分数");
}

void DrawCapillaryShareSymbol(QPainter& p, QSize size) {
  Paint(p, size, kSymbol.Lambda(u"毛"_s), "λ毛");
}

void DrawCapillaryPercentSymbol(QPainter& p, QSize size) {
  Paint(p, size, PercentSymbol(kPercentSymbol, u"毛"_s), "λ毛百分数");
}

void DrawIneffectiveShareSymbol(QPainter& p, QSize size) {
  Paint(p, size, kSymbol.Lambda(u"无"_s), "λ无");
}

void DrawIneffectivePercentSymbol(QPainter& p, QSize size) {
  Paint(p, size, PercentSymbol(kPercentSymbol, u"无"_s), "λ无百分数");
}

}  // namespace pictures
