// The three charts of the 理论曲线 window and the report page, drawn with
// Qt Charts from a sample's texts: the porosity grid's curves, the A–Kmax
// table and the grading curve, each with the sample's own values marked.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QtCharts/QChart>
#include <array>
#include <memory>

#include "calc/chart_data.h"

enum class TheoryChart { Porosity, Kmax, Grading };
inline constexpr std::array<TheoryChart, 3> kTheoryCharts = {TheoryChart::Porosity, TheoryChart::Kmax,
                                                             TheoryChart::Grading};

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

struct BuiltChart {
  std::unique_ptr<QChart> chart;
  QString title;
  // One sentence for each mark left out (empty or non-numeric field, or a
  // value beyond the axes); the chart shows them under its title.
  QStringList notes;
};

BuiltChart BuildTheoryChart(TheoryChart which, const calc::SampleTexts& texts);

// The porosity chart in two steps, for one chart that shows sample after
// sample: its fifty curves, the same for every sample, then a sample's
// marks and notes in place of those it had (the result holds no chart).
// The chart ends as the porosity chart BuildTheoryChart makes for that sample.
std::unique_ptr<QChart> PorosityCurvesChart();
BuiltChart MarkPorosityCurves(QChart& chart, const calc::SampleTexts& texts);

// The face the charts and the report write in, and a field text as shown.
QFont ChartFont(int pointSize, bool bold = false);
QString Shown(const std::string& text);
