#include "ui/theory_charts.h"

#include <QCursor>
#include <QToolTip>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "base/code_page.h"
#include "base/number_text.h"
#include "calc/composition.h"
#include "calc/field_text.h"
#include "framework/fonts.h"

namespace {

using TipText = std::function<QString(const QPointF& point)>;

struct AxisRange {
  double min;
  double max;
  bool Holds(double value) const { return value >= min && value <= max; }
};

// The axes of each chart: the whole of what the chart's table or grid holds.
constexpr AxisRange kBetaAxis{0, 100};
constexpr AxisRange kPorosityAxis{20, 70};
constexpr AxisRange kCoefficientAxis{0.40, 0.72};
constexpr AxisRange kKmaxAxis{52, 66};
constexpr AxisRange kDiameterAxis{0.0005, 2};  // mm, logarithmic

// The key names every twentieth row of the grid, the other rows sharing its
// colours: few enough that the sample's own entries below them keep their
// room at the window's smallest size.
constexpr int kKeyedEpsilonStep = 20;

const QColor kMarkColour(200, 0, 0);
const QColor kLineColour(40, 40, 40);
const QColor kBandColour(70, 150, 230, 140);
const QColor kBoundaryColour(110, 110, 110);

QString Fixed(double value, int decimals) {
  return QString::fromStdString(base::FormatFixed(value, decimals));
}

QString Percent(double value) {
  // Whole percentages as the window writes them, others with four decimals.
  return value == std::floor(value) ? Fixed(value, 0) : Fixed(value, 4);
}

// From blue for the fewest single grains to red for the most.
QColor EpsilonColour(int epsilon) {
  const double share = (epsilon - 2) / 98.0;
  return QColor::fromHsvF(static_cast<float>(0.66 * (1.0 - share)), 0.85f, 0.80f);
}

// Shows the tip of the series' point nearest to where the pointer is.
void AttachTips(QChart* chart, QXYSeries* series, TipText tip) {
  QObject::connect(series, &QXYSeries::hovered, chart, [chart, series, tip](const QPointF& at, bool entered) {
    if (!entered) {
      QToolTip::hideText();
      return;
    }
    QPointF nearest = at;
    double best = -1;
    const QPointF pointer = chart->mapToPosition(at, series);
    for (const QPointF& p : series->points()) {
      const QPointF offset = chart->mapToPosition(p, series) - pointer;
      const double distance = QPointF::dotProduct(offset, offset);
      if (best < 0 || distance < best) {
        best = distance;
        nearest = p;
      }
    }
    QToolTip::showText(QCursor::pos(), tip(nearest));
  });
}

void AttachTips(QChart* chart, QAreaSeries* series, const QString& tip) {
  QObject::connect(series, &QAreaSeries::hovered, chart, [tip](const QPointF&, bool entered) {
    if (entered) {
      QToolTip::showText(QCursor::pos(), tip);
    } else {
      QToolTip::hideText();
    }
  });
}

// What a chart is drawn in: its title, its axes and where its key goes.
struct ChartFrame {
  QString title;
  QString xTitle;
  QString yTitle;
  AxisRange x;
  AxisRange y;
  bool logarithmicX;
  Qt::Alignment key;
};

class ChartBuilder {
 public:
  // A new chart in the frame.
  explicit ChartBuilder(const ChartFrame& frame)
      : m_owned(std::make_unique<QChart>()), m_chart(m_owned.get()), m_title(frame.title), m_x(frame.x),
        m_y(frame.y) {
    InstallFontSubstitutes();
    m_chart->setFont(ChartFont(9));
    m_chart->legend()->setAlignment(frame.key);
    m_chart->legend()->setFont(ChartFont(8));
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    if (frame.logarithmicX) {
      auto* axis = new QLogValueAxis;
      axis->setBase(10);
      axis->setLabelFormat(QStringLiteral("%g"));
      axis->setMinorTickCount(8);
      m_xAxis = axis;
    } else {
      auto* axis = new QValueAxis;
      axis->setTickCount(11);
      m_xAxis = axis;
    }
    auto* yAxis = new QValueAxis;
    yAxis->setTickCount(11);
    m_yAxis = yAxis;
    for (QAbstractAxis* axis : {m_xAxis, m_yAxis}) {
      axis->setTitleFont(ChartFont(9));
      axis->setLabelsFont(ChartFont(8));
    }
    m_xAxis->setTitleText(frame.xTitle);
    m_yAxis->setTitleText(frame.yTitle);
    m_xAxis->setRange(frame.x.min, frame.x.max);
    m_yAxis->setRange(frame.y.min, frame.y.max);
    m_chart->addAxis(m_xAxis, Qt::AlignBottom);
    m_chart->addAxis(m_yAxis, Qt::AlignLeft);
  }

  // More on a chart a builder of the same frame made.
  ChartBuilder(QChart& chart, const ChartFrame& frame)
      : m_chart(&chart), m_title(frame.title), m_x(frame.x), m_y(frame.y),
        m_xAxis(chart.axes(Qt::Horizontal).value(0)), m_yAxis(chart.axes(Qt::Vertical).value(0)) {}

  QValueAxis* ValueX() { return qobject_cast<QValueAxis*>(m_xAxis); }
  QValueAxis* ValueY() { return qobject_cast<QValueAxis*>(m_yAxis); }
  QChart* Chart() { return m_chart; }
  const AxisRange& X() const { return m_x; }
  const AxisRange& Y() const { return m_y; }

  template <class Series>
  Series* Add(Series* series, const QString& name, const char* objectName, bool keyed = true) {
    series->setName(name);
    if (objectName != nullptr) series->setObjectName(QString::fromLatin1(objectName));
    m_chart->addSeries(series);
    series->attachAxis(m_xAxis);
    series->attachAxis(m_yAxis);
    if (!keyed) {
      for (QLegendMarker* marker : m_chart->legend()->markers(series)) marker->setVisible(false);
    }
    return series;
  }

  QLineSeries* Line(const QList<QPointF>& points, const QColor& colour, Qt::PenStyle style, qreal width) {
    auto* series = new QLineSeries;
    series->append(points);
    series->setPen(QPen(colour, width, style));
    return series;
  }

  // A horizontal or vertical line across the plot, with its value as tip.
  void MarkLine(bool horizontal, double value, const QString& name, const char* objectName) {
    const QList<QPointF> ends = horizontal ? QList<QPointF>{{m_x.min, value}, {m_x.max, value}}
                                           : QList<QPointF>{{value, m_y.min}, {value, m_y.max}};
    QLineSeries* line = Add(Line(ends, kLineColour, Qt::DashLine, 1.5), name, objectName);
    AttachTips(m_chart, line, [name](const QPointF&) { return name; });
  }

  void MarkPoint(const QPointF& point, const QString& name, const QString& tip, const char* objectName) {
    auto* scatter = new QScatterSeries;
    scatter->append(point);
    scatter->setMarkerSize(11);
    scatter->setColor(kMarkColour);
    scatter->setBorderColor(Qt::white);
    Add(scatter, name, objectName);
    AttachTips(m_chart, scatter, [tip](const QPointF&) { return tip; });
  }

  void Note(const QString& note) { m_notes << note; }

  void OffAxisNote(const QString& what, const std::string& text) {
    Note(what + QStringLiteral(" = ") + Shown(text) + QStringLiteral(" 在坐标范围之外，未标出"));
  }

  // A field's value for a mark on an axis: an empty or non-numeric text,
  // or a value beyond the axis, leaves the mark out with a note.
  std::optional<double> OnAxis(const QString& what, const std::string& text, const AxisRange& axis) {
    const std::optional<double> value = calc::ChartValue(text);
    if (!value) {
      Note(what + QStringLiteral(" 为空或不是数字，未标出"));
      return std::nullopt;
    }
    if (!axis.Holds(*value)) {
      OffAxisNote(what, text);
      return std::nullopt;
    }
    return value;
  }

  // Titles the chart, its notes under its title; gives the chart when the
  // builder made it.
  BuiltChart Finish() {
    QString html = QStringLiteral("<b>") + m_title.toHtmlEscaped() + QStringLiteral("</b>");
    if (!m_notes.isEmpty()) {
      html += QStringLiteral("<br/><span style=\"color:#b00000; font-weight:normal; font-size:8pt\">") +
              m_notes.join(QStringLiteral("；")).toHtmlEscaped() + QStringLiteral("</span>");
    }
    m_chart->setTitleFont(ChartFont(11));
    m_chart->setTitle(html);
    return {std::move(m_owned), m_title, m_notes};
  }

 private:
  std::unique_ptr<QChart> m_owned;  // a chart this builder made, until finished
  QChart* m_chart;
  QString m_title;
  AxisRange m_x;
  AxisRange m_y;
  QAbstractAxis* m_xAxis = nullptr;
  QAbstractAxis* m_yAxis = nullptr;
  QStringList m_notes;
};

QList<QPointF> ToPoints(const auto& chartPoints) {
  QList<QPointF> points;
  for (const calc::ChartPoint& p : chartPoints) points.append(QPointF(p.x, p.y));
  return points;
}

ChartFrame PorosityFrame() {
  return {QStringLiteral("理论孔隙度曲线"), QStringLiteral("55式团粒百分含量 β（%）"),
          QStringLiteral("理论孔隙度 Ki（%）"), kBetaAxis, kPorosityAxis, false, Qt::AlignRight};
}

// The grid's fifty curves, the same for every sample.
void AddPorosityCurves(ChartBuilder& b) {
  b.ValueX()->setLabelFormat(QStringLiteral("%.0f"));
  b.ValueY()->setLabelFormat(QStringLiteral("%.0f"));
  for (const calc::PorosityCurve& curve : calc::PorosityCurves()) {
    const bool keyed = curve.epsilon == 2 || curve.epsilon % kKeyedEpsilonStep == 0;
    QLineSeries* line = b.Line(ToPoints(curve.points), EpsilonColour(curve.epsilon), Qt::SolidLine, 1.0);
    const QString name = QStringLiteral("ε %1%").arg(curve.epsilon);
    b.Add(line, name, nullptr, keyed);
    const int epsilon = curve.epsilon;
    const int delta = curve.delta;
    AttachTips(b.Chart(), line, [epsilon, delta](const QPointF& p) {
      const int beta = static_cast<int>(p.x());
      return QStringLiteral("ε %1%，δ %2%，β %3%，γ %4%\nKi = %5%")
          .arg(epsilon)
          .arg(delta)
          .arg(beta)
          .arg(100 - beta)
          .arg(Fixed(p.y(), 4));
    });
  }
}

// The sample's K% and its combination, or notes of what is left out.
void AddPorosityMarks(ChartBuilder& b, const calc::SampleTexts& texts) {
  if (const auto k = b.OnAxis(QStringLiteral("K%"), texts.porosity, b.Y())) {
    b.MarkLine(true, *k, QStringLiteral("K% = ") + Shown(texts.porosity), kPorosityLine);
  }
  if (const auto mark = calc::CombinationMark(texts)) {
    const calc::StructureCombination& c = mark->combination;
    const QString name = QStringLiteral("ε %1% δ %2% β %3% γ %4%：Ki = %5%")
                             .arg(c.epsilon)
                             .arg(c.delta)
                             .arg(c.beta)
                             .arg(c.gamma)
                             .arg(Fixed(mark->porosity, 4));
    if (b.Y().Holds(mark->porosity)) {
      b.MarkPoint(QPointF(c.beta, mark->porosity), name, name, kCombinationPoint);
    } else {
      b.Note(name + QStringLiteral(" 在坐标范围之外，未标出"));
    }
  } else {
    b.Note(QStringLiteral("ε δ β γ 须为 0～100 的整数，未标出组合"));
  }
}

BuiltChart PorosityChart(const calc::SampleTexts& texts) {
  ChartBuilder b(PorosityFrame());
  AddPorosityCurves(b);
  AddPorosityMarks(b, texts);
  return b.Finish();
}

BuiltChart KmaxChart(const calc::SampleTexts& texts) {
  ChartBuilder b({QStringLiteral("A–Kmax 曲线"), QStringLiteral("团聚系数 A"),
                  QStringLiteral("孔隙度最大值 Kmax（%）"), kCoefficientAxis, kKmaxAxis, false, Qt::AlignBottom});
  b.ValueX()->setTickCount(5);
  b.ValueX()->setLabelFormat(QStringLiteral("%.2f"));
  b.ValueY()->setTickCount(8);
  b.ValueY()->setLabelFormat(QStringLiteral("%.0f"));
  QLineSeries* table = b.Line(ToPoints(calc::KmaxCurve()), QColor(30, 90, 180), Qt::SolidLine, 1.5);
  table->setPointsVisible(true);
  b.Add(table, QStringLiteral("Kmax 表"), kKmaxTableCurve);
  AttachTips(b.Chart(), table, [points = calc::KmaxCurve()](const QPointF& p) {
    const auto index = std::find(points.begin(), points.end(), calc::ChartPoint{p.x(), p.y()}) - points.begin();
    return QStringLiteral("第 %1 行：β %2%，γ %3%\nA = %4，Kmax = %5")
        .arg(index + 1)
        .arg(2 * index)
        .arg(100 - 2 * index)
        .arg(Fixed(p.x(), 6))
        .arg(Fixed(p.y(), 4));
  });
  const auto a = b.OnAxis(QStringLiteral("A"), texts.coefficientA, b.X());
  const auto kmax = b.OnAxis(QStringLiteral("Kmax"), texts.kmax, b.Y());
  if (a) b.MarkLine(false, *a, QStringLiteral("A = ") + Shown(texts.coefficientA), kCoefficientLine);
  if (kmax) b.MarkLine(true, *kmax, QStringLiteral("Kmax = ") + Shown(texts.kmax), kKmaxLine);
  if (a && kmax) {
    b.MarkPoint(QPointF(*a, *kmax), QStringLiteral("本样品"),
                QStringLiteral("A = %1，Kmax = %2").arg(Shown(texts.coefficientA), Shown(texts.kmax)),
                kKmaxPoint);
  }
  return b.Finish();
}

QString ClassLabel(std::size_t position) {
  return QString::fromUtf8(calc::kClassLabels[calc::kSizeClasses - 1 - position]);
}

BuiltChart GradingChart(const calc::SampleTexts& texts) {
  const std::array<float, calc::kSizeClasses> percents = calc::PositionPercents(texts.classPercents);
  // The λij the composition sum reads: the field's first 14 characters.
  const std::string lambdaText = base::CutToBytes(texts.permeableShare, calc::kFieldBytes);
  const calc::Grading grading = calc::GradingOf(percents, static_cast<float>(base::ParseNumber(lambdaText)));
  const calc::PercentAxis axis = calc::GradingAxis(grading);
  const double top = axis.top;
  ChartBuilder b({QStringLiteral("颗粒级配曲线"), QStringLiteral("粒径（mm）"),
                  QStringLiteral("小于该粒径的累积含量（%）"), kDiameterAxis, AxisRange{0, top}, true, Qt::AlignBottom});
  b.ValueY()->setTickCount(axis.tickCount);
  b.ValueY()->setLabelFormat(QStringLiteral("%.0f"));

  // The classes are shaded for any numeric λij; its line only when on the axis.
  const std::optional<double> lambdaIj = calc::ChartValue(texts.permeableShare);
  if (!lambdaIj) b.Note(QStringLiteral("λij 为空或不是数字，未标出 λij 线和透水径级"));
  if (lambdaIj) {
    // The classes the composition sum counts, whole or in part.
    bool wholeKeyed = false;
    bool partKeyed = false;
    for (std::size_t k = 0; k < grading.classes.size(); ++k) {
      const calc::GradingClass& c = grading.classes[k];
      const bool whole = c.count == calc::ClassCount::Whole;
      if (!whole && !(c.count == calc::ClassCount::Partial && c.countedPercent > 0)) continue;
      const double from = std::max(c.finerBoundMm, b.X().min);
      const double to = std::min(c.coarserBoundMm, b.X().max);
      auto* upper = new QLineSeries;
      upper->append({{from, top}, {to, top}});
      auto* lower = new QLineSeries;
      lower->append({{from, 0}, {to, 0}});
      auto* band = new QAreaSeries(upper, lower);
      upper->setParent(band);
      lower->setParent(band);
      band->setPen(QPen(kBandColour, 1));
      band->setBrush(whole ? QBrush(QColor(70, 150, 230, 70))
                           : QBrush(QColor(70, 150, 230, 110), Qt::BDiagPattern));
      const bool keyed = whole ? !wholeKeyed : !partKeyed;
      (whole ? wholeKeyed : partKeyed) = true;
      b.Add(band, whole ? QStringLiteral("整级透水") : QStringLiteral("部分透水"), kPermeableBand, keyed);
      AttachTips(b.Chart(), band,
                 QStringLiteral("%1：%2%，计入 %3%")
                     .arg(ClassLabel(k), Percent(static_cast<double>(c.percent)), Percent(c.countedPercent)));
    }
  }

  // The class boundaries, each a faint upright line with its diameter as tip.
  for (double boundary : calc::kClassBoundariesMm) {
    QLineSeries* line = b.Line({{boundary, 0}, {boundary, top}}, kBoundaryColour, Qt::DotLine, 1.0);
    b.Add(line, QStringLiteral("径级界限"), kClassBoundary, false);
    const QString tip = QStringLiteral("径级界限 %1 mm").arg(boundary);
    AttachTips(b.Chart(), line, [tip](const QPointF&) { return tip; });
  }
  QLineSeries* curve = b.Line(ToPoints(grading.finer), QColor(30, 90, 180), Qt::SolidLine, 2.0);
  curve->setPointsVisible(true);
  b.Add(curve, QStringLiteral("累积（合计 %1%）").arg(QString::fromStdString(calc::GradingTotalText(grading))),
        kGradingCurve);
  AttachTips(b.Chart(), curve,
             [](const QPointF& p) { return QStringLiteral("< %1 mm：%2%").arg(p.x()).arg(Percent(p.y())); });
  if (lambdaIj && b.Y().Holds(*lambdaIj)) {
    b.MarkLine(true, *lambdaIj, QStringLiteral("λij = ") + Shown(texts.permeableShare), kLambdaIjLine);
  } else if (lambdaIj) {
    b.OffAxisNote(QStringLiteral("λij"), texts.permeableShare);
  }
  return b.Finish();
}

}  // namespace

QFont ChartFont(int pointSize, bool bold) {
  QFont font(QStringLiteral("System"));
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

QString Shown(const std::string& text) { return QString::fromStdString(text); }

std::unique_ptr<QChart> PorosityCurvesChart() {
  ChartBuilder b(PorosityFrame());
  AddPorosityCurves(b);
  return b.Finish().chart;
}

BuiltChart MarkPorosityCurves(QChart& chart, const calc::SampleTexts& texts) {
  for (QAbstractSeries* series : chart.series()) {
    if (series->objectName().isEmpty()) continue;  // one of the fifty curves
    chart.removeSeries(series);
    delete series;
  }
  ChartBuilder b(chart, PorosityFrame());
  AddPorosityMarks(b, texts);
  return b.Finish();
}

BuiltChart BuildTheoryChart(TheoryChart which, const calc::SampleTexts& texts) {
  switch (which) {
    case TheoryChart::Porosity:
      return PorosityChart(texts);
    case TheoryChart::Kmax:
      return KmaxChart(texts);
    case TheoryChart::Grading:
      return GradingChart(texts);
  }
  return PorosityChart(texts);
}
