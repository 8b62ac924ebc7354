#include "ui/theory_charts.h"

#include <QCursor>
#include <QFontMetrics>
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
#include <vector>

#include "base/code_page.h"
#include "base/number_text.h"
#include "calc/composition.h"
#include "calc/field_text.h"
#include "calc/grading.h"
#include "calc/texture_chart.h"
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
constexpr AxisRange kPercentAxis{0, 100};      // before a sample gives its own top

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
  // A sentence on how the marks were read, shown under the title in grey.
  void Remark(const QString& remark) { m_remarks << remark; }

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
    if (!m_remarks.isEmpty()) {
      html += QStringLiteral("<br/><span style=\"color:#505050; font-weight:normal; font-size:8pt\">") +
              m_remarks.join(QString()).toHtmlEscaped() + QStringLiteral("</span>");
    }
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
  QStringList m_remarks;
};

QList<QPointF> ToPoints(const auto& chartPoints) {
  QList<QPointF> points;
  for (const calc::ChartPoint& p : chartPoints) points.append(QPointF(p.x, p.y));
  return points;
}

// Takes the series of the sample before out of a kept chart: all but those
// every sample shares.
void RemoveSampleSeries(QChart& chart, const std::function<bool(const QAbstractSeries&)>& shared) {
  for (QAbstractSeries* series : chart.series()) {
    if (shared(*series)) continue;
    chart.removeSeries(series);
    delete series;
  }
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

ChartFrame KmaxFrame() {
  return {QStringLiteral("A–Kmax 曲线"), QStringLiteral("团聚系数 A"), QStringLiteral("孔隙度最大值 Kmax（%）"),
          kCoefficientAxis, kKmaxAxis, false, Qt::AlignBottom};
}

// The Kmax table's curve, the same for every sample.
void AddKmaxTable(ChartBuilder& b) {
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
}

// The sample's A and Kmax, or notes of what is left out.
void AddKmaxMarks(ChartBuilder& b, const calc::SampleTexts& texts) {
  const auto a = b.OnAxis(QStringLiteral("A"), texts.coefficientA, b.X());
  const auto kmax = b.OnAxis(QStringLiteral("Kmax"), texts.kmax, b.Y());
  if (a) b.MarkLine(false, *a, QStringLiteral("A = ") + Shown(texts.coefficientA), kCoefficientLine);
  if (kmax) b.MarkLine(true, *kmax, QStringLiteral("Kmax = ") + Shown(texts.kmax), kKmaxLine);
  if (a && kmax) {
    b.MarkPoint(QPointF(*a, *kmax), QStringLiteral("本样品"),
                QStringLiteral("A = %1，Kmax = %2").arg(Shown(texts.coefficientA), Shown(texts.kmax)),
                kKmaxPoint);
  }
}

BuiltChart KmaxChart(const calc::SampleTexts& texts) {
  ChartBuilder b(KmaxFrame());
  AddKmaxTable(b);
  AddKmaxMarks(b, texts);
  return b.Finish();
}

QString ClassLabel(std::size_t position) {
  return QString::fromUtf8(calc::kClassLabels[calc::kSizeClasses - 1 - position]);
}

// A text at a point of the plot, centred above it: a series' point label,
// the one kind of text a chart draws where its axes say.
void AddText(ChartBuilder& b, const QPointF& at, const QString& text, int points, const char* objectName,
             const QColor& colour = Qt::black) {
  auto* series = new QScatterSeries;
  series->append(at);
  series->setMarkerSize(1);
  series->setColor(Qt::transparent);
  series->setBorderColor(Qt::transparent);
  series->setPointLabelsFormat(text);
  series->setPointLabelsFont(ChartFont(points));
  series->setPointLabelsColor(colour);
  series->setPointLabelsClipping(false);
  series->setPointLabelsVisible(true);
  b.Add(series, text, objectName, false);
}

struct DiameterMark {
  const char* name;
  double percentFiner;
  calc::DiameterReading calc::GradingFigures::*reading;
};
constexpr DiameterMark kDiameterMarks[] = {{kD10Mark, 10, &calc::GradingFigures::d10},
                                           {kD50Mark, 50, &calc::GradingFigures::d50},
                                           {kD60Mark, 60, &calc::GradingFigures::d60}};

// d10, d50 and d60 on the curve, each named beside its point; a d beyond
// the curve, or no curve at all, is said in a note.
void AddDiameterMarks(ChartBuilder& b, const calc::SampleTexts& texts) {
  const calc::ClassPercents percents = calc::ClassPercentsOf(texts.classPercents);
  const std::optional<calc::GradingCurve> curve = calc::GradingCurveOf(percents);
  if (!curve) {
    // Short, as the report's chart has one line for its notes; the
    // texture's hint says why there is no curve.
    b.Note(QStringLiteral("无曲线，未标出 d 值"));
    return;
  }
  const calc::GradingFigures figures = calc::GradingFiguresOf(*curve);
  bool marked = false;
  for (const DiameterMark& mark : kDiameterMarks) {
    const calc::DiameterReading& d = figures.*mark.reading;
    const QString name = QString::fromLatin1(mark.name);
    const QString diameter = Shown(calc::DiameterText(d));
    if (d.where != calc::DiameterReading::Where::Within) {
      b.Note(name + QStringLiteral(" ") + diameter + QStringLiteral(" mm，在曲线之外，未标出"));
      continue;
    }
    // The curve drawn climbs to the nine classes' total; a d is its share of it.
    const QPointF at(d.mm, mark.percentFiner * curve->total / 100);
    auto* point = new QScatterSeries;
    point->append(at);
    point->setMarkerSize(8);
    point->setColor(QColor(230, 120, 0));
    point->setBorderColor(Qt::white);
    point->setPointLabelsFormat(name);
    point->setPointLabelsFont(ChartFont(8));
    point->setPointLabelsVisible(true);
    b.Add(point, name, mark.name, false);
    const QString tip = QStringLiteral("%1 = %2 mm（小于该粒径的占 %3%）").arg(name, diameter).arg(mark.percentFiner);
    AttachTips(b.Chart(), point, [tip](const QPointF&) { return tip; });
    marked = true;
  }
  if (marked) b.Remark(QStringLiteral("d10、d50、d60 由曲线按粒径的对数线性内插读出，不外推。"));
}

// The sample's classes as the grading chart reads them, and the height of
// axis they need.
struct SampleGrading {
  calc::Grading grading;
  calc::PercentAxis axis;
};
SampleGrading GradingOfSample(const calc::SampleTexts& texts) {
  const std::array<float, calc::kSizeClasses> percents = calc::PositionPercents(texts.classPercents);
  // The λij the composition sum reads: the field's first 14 characters.
  const std::string lambdaText = base::CutToBytes(texts.permeableShare, calc::kFieldBytes);
  const calc::Grading grading = calc::GradingOf(percents, static_cast<float>(base::ParseNumber(lambdaText)));
  return {grading, calc::GradingAxis(grading)};
}

ChartFrame GradingFrame(double top) {
  return {QStringLiteral("颗粒级配曲线"), QStringLiteral("粒径（mm）"), QStringLiteral("小于该粒径的累积含量（%）"),
          kDiameterAxis, AxisRange{0, top}, true, Qt::AlignBottom};
}

// Everything of the grading chart but its frame is the sample's: the
// height of its axis, the permeable classes, the boundaries up to that
// height, its curve, λij and the d's.
void AddGrading(ChartBuilder& b, const calc::SampleTexts& texts, const SampleGrading& sample) {
  const calc::Grading& grading = sample.grading;
  const double top = sample.axis.top;
  b.ValueY()->setRange(0, top);
  b.ValueY()->setTickCount(sample.axis.tickCount);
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
  AddDiameterMarks(b, texts);
}

BuiltChart GradingChart(const calc::SampleTexts& texts) {
  const SampleGrading sample = GradingOfSample(texts);
  ChartBuilder b(GradingFrame(sample.axis.top));
  AddGrading(b, texts, sample);
  return b.Finish();
}

// --- The texture chart -------------------------------------------------------

const QColor kEdgeColour(20, 20, 20);
const QColor kOutlineColour(70, 70, 70);
const QColor kGridColour(200, 200, 200);
const std::array<QColor, 2> kBandColours = {QColor(238, 214, 160), QColor(200, 224, 190)};

constexpr int kTickLabelPoints = 7;
constexpr int kClassNamePoints = 8;
constexpr int kAxisTitlePoints = 9;
constexpr double kTickLength = 1.8;     // plane units (% of a side)
constexpr double kTickLabelGap = 5.5;   // from the edge to a tick's label
constexpr int kBarMarkSize = 9;
// The ticks' labels and the axes' titles of a plane chart.
constexpr char kPlaneText[] = "plane-text";
// Below this many pixels to a plane unit the texts would run into each
// other: the chart then shows its lines and marks alone, names as tips.
constexpr double kReadablePixelsPerUnit = 2.4;

QString OneDecimal(double percent) { return Fixed(percent, 1); }

ChartFrame TextureFrame(const QString& title, const calc::PlaneBox& box) {
  return {title, QString(), QString(), {box.xMin, box.xMax}, {box.yMin, box.yMax}, false, Qt::AlignBottom};
}

// A chart of plane coordinates: it draws its own ticks, so its axes stay
// hidden, and a unit stays as long across as up whatever the plot's shape.
void MakePlane(ChartBuilder& b, const calc::PlaneBox& content) {
  QValueAxis* x = b.ValueX();
  QValueAxis* y = b.ValueY();
  x->setVisible(false);
  y->setVisible(false);
  QChart* chart = b.Chart();
  auto fit = [chart, x, y, content] {
    const QRectF area = chart->plotArea();
    const calc::PlaneBox box = calc::EqualScaleBox(content, area.width(), area.height());
    x->setRange(box.xMin, box.xMax);
    y->setRange(box.yMin, box.yMax);
    const bool readable = area.height() / (box.yMax - box.yMin) >= kReadablePixelsPerUnit;
    for (QAbstractSeries* series : chart->series()) {
      const QString name = series->objectName();
      if (name == QLatin1String(kPlaneText) || name == QLatin1String(kClassName)) {
        static_cast<QXYSeries*>(series)->setPointLabelsVisible(readable);
      }
    }
  };
  QObject::connect(chart, &QChart::plotAreaChanged, x, fit);
  fit();
}

QPointF Along(const calc::ChartPoint& from, const calc::ChartPoint& direction, double length) {
  return {from.x + direction.x * length, from.y + direction.y * length};
}

QList<QPointF> Ring(const std::vector<calc::ChartPoint>& polygon) {
  QList<QPointF> ring = ToPoints(polygon);
  if (!ring.isEmpty()) ring.append(ring.front());
  return ring;
}

void AddLine(ChartBuilder& b, const QList<QPointF>& points, const QColor& colour, Qt::PenStyle style, qreal width) {
  b.Add(b.Line(points, colour, style, width), QString(), nullptr, false);
}

// A text's point sits this far below the text's middle, in plane units (a
// label is drawn above its point).
constexpr double kTextDrop = 1.6;

// A class drawn as a region: its outline, with its name as tip, and its
// name where the most room is for it.
void AddRegion(ChartBuilder& b, const QString& name, const std::vector<calc::ChartPoint>& vertices) {
  QLineSeries* outline = b.Line(Ring(vertices), kOutlineColour, Qt::SolidLine, 1.2);
  b.Add(outline, name, kClassOutline, false);
  AttachTips(b.Chart(), outline, [name](const QPointF&) { return name; });
  const QFontMetrics metrics(ChartFont(kClassNamePoints));
  const calc::ChartPoint label =
      calc::LabelPoint(vertices, double(metrics.horizontalAdvance(name)) / metrics.height());
  AddText(b, QPointF(label.x, label.y - kTextDrop), name, kClassNamePoints, kClassName);
}

// Notes the sample left out for want of a curve; the hint that the
// percentages were taken relative to their total, with the marks.
std::optional<calc::TextureFractions> SampleFractions(ChartBuilder& b, const calc::SampleTexture& texture) {
  if (!texture.fractions) {
    b.Note(QStringLiteral("未标出样品：") + Shown(texture.hint));
    return std::nullopt;
  }
  if (!texture.hint.empty()) b.Remark(Shown(texture.hint));
  return texture.fractions;
}

constexpr char kNoFineEarthNote[] = "没有小于 1 mm 的细土，未标出样品";

// The triangle's plane with room around it for the ticks' labels and the
// axes' titles.
constexpr calc::PlaneBox kTriangleBox{-17, 117, -15, 93};

struct TriangleAxes {
  calc::TextureSystem system;
  const char* titles[3];  // sand, silt, clay
};
constexpr TriangleAxes kTriangleAxes[] = {
    {calc::TextureSystem::Usda, {"砂粒 2～0.05 mm（%）", "粉粒 0.05～0.002 mm（%）", "黏粒 < 0.002 mm（%）"}},
    {calc::TextureSystem::Isss, {"砂粒 2～0.02 mm（%）", "粉粒 0.02～0.002 mm（%）", "黏粒 < 0.002 mm（%）"}},
};

// Where the axes' titles go: sand under the bottom edge, silt and clay in
// the room beside the upper half of their edges, clear of the ticks' labels.
const QPointF kTriangleTitles[3] = {{50, -13}, {90, 66}, {10, 66}};

// Each fraction's grid lines as one line: across the triangle and back,
// stepping along the edges between.
void AddTriangleGrid(ChartBuilder& b) {
  for (int fraction = 0; fraction < 3; ++fraction) {
    const std::vector<calc::TriangleTick> ticks = calc::TriangleTicks(fraction);
    QList<QPointF> zigzag;
    for (std::size_t i = 1; i + 1 < ticks.size(); ++i) {
      const QPointF a(ticks[i].onEdge.x, ticks[i].onEdge.y);
      const QPointF c(ticks[i].across.x, ticks[i].across.y);
      zigzag << (i % 2 == 1 ? a : c) << (i % 2 == 1 ? c : a);
    }
    AddLine(b, zigzag, kGridColour, Qt::DashLine, 0.8);
  }
}

// Each edge with its ticks as one line, the ticks' labels outside, and the
// axis's title beside the edge's middle.
void AddTriangleAxes(ChartBuilder& b, const TriangleAxes& axes) {
  for (int fraction = 0; fraction < 3; ++fraction) {
    const std::vector<calc::TriangleTick> ticks = calc::TriangleTicks(fraction);
    QList<QPointF> edge;
    for (const calc::TriangleTick& tick : ticks) {
      const QPointF on(tick.onEdge.x, tick.onEdge.y);
      edge << on << Along(tick.onEdge, tick.outward, kTickLength) << on;
      if (tick.percent == 0) continue;  // a corner shows the other axis's 100
      QPointF label = Along(tick.onEdge, tick.outward, kTickLabelGap);
      label.ry() -= kTextDrop;
      AddText(b, label, QString::number(tick.percent), kTickLabelPoints, kPlaneText);
    }
    AddLine(b, edge, kEdgeColour, Qt::SolidLine, 1.5);
    AddText(b, kTriangleTitles[fraction], QString::fromUtf8(axes.titles[fraction]), kAxisTitlePoints, kPlaneText);
  }
}

BuiltChart TriangleChart(const calc::SampleTexts& texts, const TriangleAxes& axes) {
  const bool usda = axes.system == calc::TextureSystem::Usda;
  const QString system = QString::fromUtf8(calc::TextureSystemName(axes.system));
  ChartBuilder b(TextureFrame(system + QStringLiteral("质地三角图"), kTriangleBox));
  MakePlane(b, kTriangleBox);
  AddTriangleGrid(b);
  AddTriangleAxes(b, axes);
  for (const calc::ClassPolygon& polygon : usda ? calc::UsdaPolygons() : calc::IsssPolygons()) {
    AddRegion(b, QString::fromUtf8(polygon.name), calc::PlanePolygon(polygon));
  }
  const calc::SampleTexture texture = calc::SampleTextureOf(texts.classPercents);
  if (const auto fractions = SampleFractions(b, texture)) {
    const calc::Fractions& f = usda ? fractions->usda : fractions->isss;
    const QString name = Shown(usda ? texture.usda : texture.isss);
    const calc::ChartPoint at = calc::TernaryPoint(f[0], f[1], f[2]);
    b.MarkPoint(QPointF(at.x, at.y), QStringLiteral("本样品：") + name,
                QStringLiteral("砂粒 %1%，粉粒 %2%，黏粒 %3%\n%4：%5")
                    .arg(OneDecimal(f[0]), OneDecimal(f[1]), OneDecimal(f[2]), system, name),
                kTexturePoint);
    b.Remark(QStringLiteral("黏粒与粉粒由颗粒分布曲线按粒径的对数线性内插读出。"));
  }
  return b.Finish();
}

// A band from one value to another of a fraction, between two heights.
QAreaSeries* Band(double from, double to, double low, double high, const QBrush& brush) {
  auto* upper = new QLineSeries;
  upper->append({{from, high}, {to, high}});
  auto* lower = new QLineSeries;
  lower->append({{from, low}, {to, low}});
  auto* band = new QAreaSeries(upper, lower);
  upper->setParent(band);
  lower->setParent(band);
  band->setPen(QPen(kOutlineColour, 1));
  band->setBrush(brush);
  return band;
}

// "30～45%", or "≥ 85%" for the last class.
QString BandRange(const calc::ScaleBand& band) {
  if (band.to >= 100) return QStringLiteral("≥ %1%").arg(band.from);
  if (band.from <= 0) return QStringLiteral("< %1%").arg(band.to);
  return QStringLiteral("%1～%2%").arg(band.from).arg(band.to);
}

BuiltChart KachinskyChart(const calc::SampleTexts& texts, calc::KachinskySoilType soilType) {
  const QString soil = QString::fromUtf8(calc::SoilTypeName(soilType));
  ChartBuilder b({QStringLiteral("卡庆斯基制质地分级（") + soil + QStringLiteral("）"),
                  QStringLiteral("物理性黏粒 < 0.01 mm（占小于 1 mm 细土的 %）").toHtmlEscaped(), QString(), {0, 100}, {0, 1},
                  false, Qt::AlignBottom});
  b.ValueX()->setLabelFormat(QStringLiteral("%.0f"));
  b.ValueY()->setVisible(false);
  constexpr double kLow = 0.38;
  constexpr double kHigh = 0.62;
  const std::vector<calc::ScaleBand> bands = calc::KachinskyBands(calc::KachinskyScale(soilType));
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const calc::ScaleBand& band = bands[i];
    const QString name = QString::fromStdString(band.name);
    QAreaSeries* area = Band(band.from, band.to, kLow, kHigh, kBandColours[i % 2]);
    b.Add(area, name, kClassBand, false);
    AttachTips(b.Chart(), area, name + QStringLiteral("：物理性黏粒 ") + BandRange(band));
    // Names alternate above and below the bands, so that narrow neighbours keep apart.
    AddText(b, QPointF((band.from + band.to) / 2, i % 2 == 0 ? kHigh + 0.06 : kLow - 0.18), name,
            kClassNamePoints, kClassName);
    // Each limit under the band's edge: most are not on the axis's ticks.
    if (band.from > 0) {
      AddText(b, QPointF(band.from, kLow - 0.07), QString::number(band.from), kTickLabelPoints, nullptr,
              kOutlineColour);
    }
  }
  const calc::SampleTexture texture = calc::SampleTextureOf(texts.classPercents, soilType);
  if (const auto fractions = SampleFractions(b, texture)) {
    if (!fractions->physicalClay) {
      b.Note(QString::fromUtf8(kNoFineEarthNote));
    } else {
      const double clay = *fractions->physicalClay;
      const QString name = Shown(texture.kachinsky);
      AddLine(b, {{clay, kLow - 0.03}, {clay, kHigh + 0.03}}, kMarkColour, Qt::DashLine, 1.5);
      b.MarkPoint(QPointF(clay, (kLow + kHigh) / 2),
                  QStringLiteral("本样品：物理性黏粒 %1%，%2").arg(OneDecimal(clay), name),
                  QStringLiteral("物理性黏粒 %1%（占小于 1 mm 的细土）\n卡庆斯基制（%2）：%3")
                      .arg(OneDecimal(clay), soil, name),
                  kTexturePoint);
    }
  }
  return b.Finish();
}

// 中国制: the plane of 砂粒 against 粗粉粒 on the left, drawn wider than
// high so that the four narrow sand classes keep room for their names, and
// the bar of 细黏粒 on the right, with room for their ticks and titles.
constexpr double kSandStretch = 1.6;
constexpr double kPlaneRight = 100 * kSandStretch;
constexpr double kBarLeft = kPlaneRight + 18;
constexpr double kBarRight = kBarLeft + 8;
constexpr calc::PlaneBox kChinaBox{-17, kBarRight + 34, -15, 110};

QPointF ChinaPlanePoint(double sand, double coarseSilt) { return {sand * kSandStretch, coarseSilt}; }

// The plane's two axes and the line beyond which 砂粒 and 粗粉粒 leave no room.
void AddChinaAxes(ChartBuilder& b) {
  QList<QPointF> frame;
  for (int v = 100; v >= 0; v -= calc::kTickStepPercent) {
    frame << QPointF(0, v) << QPointF(-kTickLength, v) << QPointF(0, v);
    AddText(b, QPointF(-kTickLabelGap, v - kTextDrop), QString::number(v), kTickLabelPoints, kPlaneText);
  }
  for (int v = 0; v <= 100; v += calc::kTickStepPercent) {
    const QPointF at = ChinaPlanePoint(v, 0);
    frame << at << at + QPointF(0, -kTickLength) << at;
    if (v > 0) AddText(b, at + QPointF(0, -kTickLabelGap - kTextDrop), QString::number(v), kTickLabelPoints, kPlaneText);
  }
  frame << QPointF(0, 100);
  AddLine(b, frame, kEdgeColour, Qt::SolidLine, 1.5);
  AddText(b, QPointF(kPlaneRight / 2, -13), QStringLiteral("砂粒 1～0.05 mm（%）"), kAxisTitlePoints, kPlaneText);
  AddText(b, QPointF(24, 104), QStringLiteral("粗粉粒 0.05～0.01 mm（%）"), kAxisTitlePoints, kPlaneText);
}

void AddClayBar(ChartBuilder& b, const calc::ChinaChart& china) {
  const calc::ScaleBand& plane = china.planeBand;
  QAreaSeries* left = Band(kBarLeft, kBarRight, plane.from, plane.to, QBrush(kGridColour, Qt::BDiagPattern));
  const QString planeName = QStringLiteral("砂土组、壤土组");
  b.Add(left, planeName, kClassBand, false);
  AttachTips(b.Chart(), left, planeName + QStringLiteral("：细黏粒 ") + BandRange(plane) + QStringLiteral("，见左图"));
  AddText(b, QPointF(kBarRight + 10, (plane.from + plane.to) / 2 - kTextDrop), QStringLiteral("见左图"),
          kClassNamePoints, kPlaneText);
  for (std::size_t i = 0; i < china.clayBands.size(); ++i) {
    const calc::ScaleBand& band = china.clayBands[i];
    const QString name = QString::fromStdString(band.name);
    QAreaSeries* area = Band(kBarLeft, kBarRight, band.from, band.to, kBandColours[i % 2]);
    b.Add(area, name, kClassBand, false);
    AttachTips(b.Chart(), area, name + QStringLiteral("：细黏粒 ") + BandRange(band));
    AddText(b, QPointF(kBarRight + 12, (band.from + band.to) / 2 - kTextDrop), name, kClassNamePoints, kClassName);
  }
  QList<QPointF> ticks;
  for (int v = 0; v <= 100; v += calc::kTickStepPercent) {
    ticks << QPointF(kBarLeft, v) << QPointF(kBarLeft - kTickLength, v) << QPointF(kBarLeft, v);
    AddText(b, QPointF(kBarLeft - kTickLabelGap, v - kTextDrop), QString::number(v), kTickLabelPoints, kPlaneText);
  }
  AddLine(b, ticks, kEdgeColour, Qt::SolidLine, 1.5);
  AddText(b, QPointF((kBarLeft + kBarRight) / 2 + 4, 104), QStringLiteral("细黏粒 < 0.001 mm（%）"),
          kAxisTitlePoints, kPlaneText);
}

BuiltChart ChinaChart(const calc::SampleTexts& texts) {
  ChartBuilder b(TextureFrame(QStringLiteral("中国制质地分类图"), kChinaBox));
  MakePlane(b, kChinaBox);
  const calc::ChinaChart china = calc::ChinaChartOf(calc::ChinaScale());
  AddChinaAxes(b);
  for (const calc::PlaneRegion& region : china.plane) {
    std::vector<calc::ChartPoint> drawn;
    for (const calc::ChartPoint& p : region.vertices) {
      const QPointF at = ChinaPlanePoint(p.x, p.y);
      drawn.push_back({at.x(), at.y()});
    }
    AddRegion(b, QString::fromStdString(region.name), drawn);
  }
  AddClayBar(b, china);
  const calc::SampleTexture texture = calc::SampleTextureOf(texts.classPercents);
  if (const auto fractions = SampleFractions(b, texture)) {
    if (!fractions->china) {
      b.Note(QString::fromUtf8(kNoFineEarthNote));
    } else {
      const calc::Fractions& f = *fractions->china;
      const QString name = Shown(texture.china);
      const QString tip = QStringLiteral("砂粒 %1%，粗粉粒 %2%，细黏粒 %3%（占小于 1 mm 的细土）\n中国制：%4")
                              .arg(OneDecimal(f[0]), OneDecimal(f[1]), OneDecimal(f[2]), name);
      // In the plane only when the plane decides its class; 细黏粒 always.
      const bool inPlane = std::any_of(china.plane.begin(), china.plane.end(),
                                       [&](const calc::PlaneRegion& r) { return r.name == texture.china; });
      if (inPlane) b.MarkPoint(ChinaPlanePoint(f[0], f[1]), QStringLiteral("本样品：") + name, tip, kTexturePoint);
      auto* bar = new QScatterSeries;
      bar->append((kBarLeft + kBarRight) / 2, f[2]);
      bar->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
      bar->setMarkerSize(kBarMarkSize);
      bar->setColor(kMarkColour);
      bar->setBorderColor(Qt::white);
      b.Add(bar, inPlane ? QStringLiteral("本样品的细黏粒") : QStringLiteral("本样品：") + name, kClayBarPoint,
            !inPlane);
      AttachTips(b.Chart(), bar, [tip](const QPointF&) { return tip; });
    }
  }
  return b.Finish();
}

BuiltChart TextureChart(const calc::SampleTexts& texts, const TextureChoice& choice) {
  switch (choice.system) {
    case calc::TextureSystem::Usda:
      return TriangleChart(texts, kTriangleAxes[0]);
    case calc::TextureSystem::Isss:
      return TriangleChart(texts, kTriangleAxes[1]);
    case calc::TextureSystem::Kachinsky:
      return KachinskyChart(texts, choice.soilType);
    case calc::TextureSystem::China:
      return ChinaChart(texts);
  }
  return TriangleChart(texts, kTriangleAxes[0]);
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
  // The fifty curves are the series with no name.
  RemoveSampleSeries(chart, [](const QAbstractSeries& series) { return series.objectName().isEmpty(); });
  ChartBuilder b(chart, PorosityFrame());
  AddPorosityMarks(b, texts);
  return b.Finish();
}

std::unique_ptr<QChart> KmaxTableChart() {
  ChartBuilder b(KmaxFrame());
  AddKmaxTable(b);
  return b.Finish().chart;
}

BuiltChart MarkKmaxTable(QChart& chart, const calc::SampleTexts& texts) {
  RemoveSampleSeries(chart, [](const QAbstractSeries& series) {
    return series.objectName() == QLatin1String(kKmaxTableCurve);
  });
  ChartBuilder b(chart, KmaxFrame());
  AddKmaxMarks(b, texts);
  return b.Finish();
}

std::unique_ptr<QChart> GradingFrameChart() {
  ChartBuilder b(GradingFrame(kPercentAxis.max));
  return b.Finish().chart;
}

BuiltChart MarkGradingFrame(QChart& chart, const calc::SampleTexts& texts) {
  RemoveSampleSeries(chart, [](const QAbstractSeries&) { return false; });
  const SampleGrading sample = GradingOfSample(texts);
  ChartBuilder b(chart, GradingFrame(sample.axis.top));
  AddGrading(b, texts, sample);
  return b.Finish();
}

PorosityMarks PorosityMarksOf(const calc::SampleTexts& texts) {
  return {texts.porosity, texts.epsilon, texts.delta, texts.beta, texts.gamma};
}

BuiltChart BuildTheoryChart(TheoryChart which, const calc::SampleTexts& texts, const TextureChoice& texture) {
  switch (which) {
    case TheoryChart::Porosity:
      return PorosityChart(texts);
    case TheoryChart::Kmax:
      return KmaxChart(texts);
    case TheoryChart::Grading:
      return GradingChart(texts);
    case TheoryChart::Texture:
      return TextureChart(texts, texture);
  }
  return PorosityChart(texts);
}
