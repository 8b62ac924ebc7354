// The four charts of the 理论曲线 window, three of them on the report page
// too, drawn with Qt Charts from a sample's texts: the porosity grid's
// curves, the A–Kmax table, the grading curve and the texture classes of a
// system, each with the sample's own values marked.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QtCharts/QChart>
#include <array>
#include <memory>
#include <string>

#include "calc/chart_data.h"
#include "calc/texture.h"

enum class TheoryChart { Porosity, Kmax, Grading, Texture };
inline constexpr std::array<TheoryChart, 4> kTheoryCharts = {TheoryChart::Porosity, TheoryChart::Kmax,
                                                             TheoryChart::Grading, TheoryChart::Texture};

// Which texture chart: the system, and for 卡庆斯基制 the soil type's scale.
struct TextureChoice {
  calc::TextureSystem system = calc::TextureSystem::Usda;
  calc::KachinskySoilType soilType = calc::kDefaultSoilType;
};

// The object names of the series that mark the sample's own values.
inline constexpr char kPorosityLine[] = "porosity-line";        // K%
inline constexpr char kCombinationPoint[] = "combination";      // ε β and its Ki
inline constexpr char kCoefficientLine[] = "coefficient-line";  // A
inline constexpr char kKmaxLine[] = "kmax-line";                // Kmax
inline constexpr char kKmaxPoint[] = "kmax-point";              // (A, Kmax)
inline constexpr char kKmaxTableCurve[] = "kmax-table";
inline constexpr char kGradingCurve[] = "grading";
inline constexpr char kLambdaIjLine[] = "lambda-ij-line";   // λij
inline constexpr char kPermeableBand[] = "permeable-band";  // one per class counted
inline constexpr char kClassBoundary[] = "class-boundary";  // one per boundary
inline constexpr char kD10Mark[] = "d10";  // the d's on the grading curve
inline constexpr char kD50Mark[] = "d50";
inline constexpr char kD60Mark[] = "d60";
inline constexpr char kTexturePoint[] = "texture-point";  // the sample in the texture chart
inline constexpr char kClayBarPoint[] = "clay-bar-point";  // 中国制: its 细黏粒 on the clay bar
inline constexpr char kClassOutline[] = "class-outline";  // one per class region of a plane
inline constexpr char kClassName[] = "class-name";        // one per class, at its label point
inline constexpr char kClassBand[] = "class-band";        // one per class along one fraction

struct BuiltChart {
  std::unique_ptr<QChart> chart;
  QString title;
  // One sentence for each mark left out (empty or non-numeric field, or a
  // value beyond the axes); the chart shows them under its title.
  QStringList notes;
};

// The texture chart is the choice's; the other charts ignore it.
BuiltChart BuildTheoryChart(TheoryChart which, const calc::SampleTexts& texts, const TextureChoice& texture = {});

// The porosity chart in two steps, for one chart that shows sample after
// sample: its fifty curves, the same for every sample, then a sample's
// marks and notes in place of those it had (the result holds no chart).
// The chart ends as the porosity chart BuildTheoryChart makes for that sample.
std::unique_ptr<QChart> PorosityCurvesChart();
BuiltChart MarkPorosityCurves(QChart& chart, const calc::SampleTexts& texts);

// The A–Kmax and grading charts in the same two steps, for the report's
// drawer: the Kmax table's curve, or the grading chart's frame alone, then
// a sample's series in place of those it had. Each ends as the chart
// BuildTheoryChart makes for that sample.
std::unique_ptr<QChart> KmaxTableChart();
BuiltChart MarkKmaxTable(QChart& chart, const calc::SampleTexts& texts);
std::unique_ptr<QChart> GradingFrameChart();
BuiltChart MarkGradingFrame(QChart& chart, const calc::SampleTexts& texts);

// The texts the porosity chart's marks and notes read (K%, ε, δ, β, γ): two
// samples alike in them have the same porosity chart.
using PorosityMarks = std::array<std::string, 5>;
PorosityMarks PorosityMarksOf(const calc::SampleTexts& texts);

// The face the charts and the report write in, and a field text as shown.
QFont ChartFont(int pointSize, bool bold = false);
QString Shown(const std::string& text);
