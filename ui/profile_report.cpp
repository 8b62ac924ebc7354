#include "ui/profile_report.h"

#include <QBuffer>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QStringList>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "base/number_text.h"
#include "calc/result_decimals.h"
#include "calc/profile_chart.h"
#include "calc/sample_details.h"
#include "ui/report_page.h"
#include "ui/theory_charts.h"

namespace {

constexpr int kHeadingPoints = 9;
// The charts are laid out as on a screen this fine, as the sample's are.
constexpr int kScreenDotsPerInch = 110;
// The sketch's depth scale names at most this many depths.
constexpr int kMostDepthLabels = 12;

const QString kTitle = QStringLiteral("土壤剖面报告");

QString ShownOrDash(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

QString DepthsOf(const calc::ProfileLayer& layer) {
  calc::SampleDetails depths;
  depths.topDepth = layer.topDepth;
  depths.bottomDepth = layer.bottomDepth;
  return Shown(calc::DepthRangeText(depths));
}

QString Figure(const std::optional<double>& value, int decimals) {
  return value ? QString::fromStdString(base::FormatFixed(*value, decimals)) : QString();
}

// The places of the layers as the page lists them: those with depths as
// the sketch has them, then those without in the samples' order.
std::vector<std::size_t> ListedPlaces(const ProfileReport& report, const calc::Sketch& sketch) {
  std::vector<std::size_t> places;
  for (const calc::SketchLayer& layer : sketch.layers) places.push_back(layer.place);
  for (std::size_t place = 0; place < report.layers.size(); ++place) {
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
  }
  return places;
}

int DrawHeading(QPainter& painter, const QString& heading, const QRect& area) {
  painter.setFont(ChartFont(kHeadingPoints, true));
  painter.setPen(Qt::black);
  const int height = painter.fontMetrics().height();
  painter.drawText(QRect(area.left(), area.top(), area.width(), height), Qt::AlignLeft, heading);
  return area.top() + height;
}

// A table under its heading, its columns as wide as the shares given, its
// first row in bold when it names the columns; returns its bottom. Each
// cell keeps to one line.
enum class FirstRow { Names, Data };
int DrawTable(QPainter& painter, const QString& heading, const std::vector<int>& shares,
              const std::vector<QStringList>& rows, FirstRow first, const QRect& area) {
  int y = DrawHeading(painter, heading, area);
  painter.setFont(ChartFont(kReportTablePoints));
  const int rowHeight = painter.fontMetrics().height();
  int total = 0;
  for (int share : shares) total += share;
  y += rowHeight / 6;
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(area.left(), y, area.right(), y);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    int x = area.left();
    painter.setFont(ChartFont(kReportTablePoints, r == 0 && first == FirstRow::Names));
    painter.setPen(Qt::black);
    for (std::size_t c = 0; c < shares.size() && static_cast<qsizetype>(c) < rows[r].size(); ++c) {
      const int width = area.width() * shares[c] / total;
      const QString text = painter.fontMetrics().elidedText(ShownOrDash(rows[r][static_cast<qsizetype>(c)]),
                                                            Qt::ElideRight, width - rowHeight / 3);
      painter.drawText(QRect(x, y, width, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
      x += width;
    }
    y += rowHeight;
    painter.setPen(QPen(QColor(140, 140, 140), 1));
    painter.drawLine(area.left(), y, area.right(), y);
  }
  painter.setPen(Qt::black);
  return y;
}

// Lines of text in black, each wrapped to the area's width.
int DrawLines(QPainter& painter, const QStringList& lines, const QRect& area) {
  painter.setPen(Qt::black);
  return DrawReportLines(painter, lines, area);
}

std::vector<QStringList> FigureRows(const ProfileReport& report) {
  const calc::ProfileFigures& f = report.figures;
  std::vector<QStringList> rows = {
      {QStringLiteral("层数"), QString::number(f.layers)},
      {QStringLiteral("深度范围"), Shown(f.depthRange)},
      {QStringLiteral("K（%）厚度加权平均"), Figure(f.porosity, calc::kPorosityDecimals)},
      {QStringLiteral("u（mm·min⁻¹）串联"), Figure(f.permeability, calc::kPermeabilityDecimals)},
      {QStringLiteral("最不透水层"), Shown(f.leastPermeable)},
  };
  return rows;
}

std::vector<QStringList> LayerRows(const ProfileReport& report, const std::vector<std::size_t>& places) {
  std::vector<QStringList> rows = {{QStringLiteral("层次"), QStringLiteral("深度"), QStringLiteral("K（%）"),
                                    QStringLiteral("λij（%）"), QStringLiteral("u（mm·min⁻¹）"),
                                    QStringLiteral("质地（美国制）")}};
  for (std::size_t place : places) {
    const calc::ProfileReportLayer& layer = report.layers[place];
    rows.push_back({Shown(calc::LayerName(layer.layer, place)), DepthsOf(layer.layer), Shown(layer.porosityText),
                    Shown(layer.permeableShareText), Shown(layer.permeabilityText), Shown(layer.textureClass)});
  }
  return rows;
}

// The 说明 when a figure is missing, then each layer's gaps and overlaps.
QStringList NoteLines(const ProfileReport& report) {
  QStringList lines;
  if (!report.figures.why.empty()) lines.push_back(QStringLiteral("说明：") + Shown(report.figures.why));
  // The notes come in pairs, the upper layer's first, each naming the
  // other layer: the page says each gap or overlap once, as the upper
  // layer's reads.
  const std::vector<calc::LayerNote>& notes = report.figures.notes;
  for (std::size_t i = 0; i < notes.size(); i += 2) {
    const calc::LayerNote& note = notes[i];
    lines.push_back(QStringLiteral("层间：%1 %2")
                        .arg(Shown(calc::LayerName(report.layers[note.layer].layer, note.layer)),
                             Shown(note.text)));
  }
  return lines;
}

QColor ColourOf(const std::string& textureClass) {
  const calc::Rgb rgb = calc::UsdaClassColour(textureClass);
  return QColor(rgb.red, rgb.green, rgb.blue);
}

// The depths the sketch's scale and the charts' depth axes name.
double DepthTickStep(const calc::AxisRange& depths) {
  return calc::TickStep(depths.high - depths.low, kMostDepthLabels);
}

// The sketch between the depths' rows `plot` takes, beside the charts'
// plots so that a depth lies on the same row in all four: the depth scale
// on the left, each layer a rectangle in its lane from its top to its
// bottom, named inside where it has the room; gaps stay blank.
void DrawSketch(QPainter& painter, const ProfileReport& report, const calc::Sketch& sketch,
                const calc::AxisRange& depths, const QRect& area, int plotTop, int plotBottom) {
  DrawHeading(painter, QStringLiteral("层次示意（cm）"), area);
  painter.setFont(ChartFont(kReportTablePoints));
  const int lineHeight = painter.fontMetrics().height();
  const int scaleWidth = painter.fontMetrics().horizontalAdvance(QStringLiteral("0000")) + lineHeight / 2;
  const QRect column(area.left() + scaleWidth, plotTop, area.width() - scaleWidth, plotBottom - plotTop);
  const auto yOf = [&](double depth) {
    return column.top() + static_cast<int>(std::lround((depth - depths.low) / (depths.high - depths.low) *
                                                       column.height()));
  };

  const double step = DepthTickStep(depths);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(column.left() - lineHeight / 4, column.top(), column.left() - lineHeight / 4, column.bottom());
  for (double depth = std::ceil(depths.low / step) * step; depth <= depths.high; depth += step) {
    const int y = yOf(depth);
    painter.drawLine(column.left() - lineHeight / 2, y, column.left() - lineHeight / 4, y);
    painter.drawText(QRect(area.left(), y - lineHeight / 2, scaleWidth - lineHeight * 2 / 3, lineHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(base::ShortestText(depth)));
  }

  const int laneWidth = column.width() / static_cast<int>(std::max<std::size_t>(1, sketch.lanes));
  for (const calc::SketchLayer& layer : sketch.layers) {
    const calc::ProfileReportLayer& given = report.layers[layer.place];
    const QRect box(column.left() + static_cast<int>(layer.lane) * laneWidth, yOf(layer.top), laneWidth,
                    yOf(layer.bottom) - yOf(layer.top));
    painter.fillRect(box, ColourOf(given.textureClass));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(box);
    if (box.height() >= lineHeight) {
      const QString name = painter.fontMetrics().elidedText(Shown(calc::LayerName(given.layer, layer.place)),
                                                            Qt::ElideRight, box.width() - lineHeight / 2);
      painter.drawText(box, Qt::AlignCenter, name);
    }
  }
}

// The key of the classes the layers have, a swatch and a name a line.
void DrawKey(QPainter& painter, const std::vector<std::string>& classes, const QRect& area) {
  painter.setFont(ChartFont(kReportTablePoints));
  const int lineHeight = painter.fontMetrics().height();
  int y = area.top();
  for (const std::string& textureClass : classes) {
    const QRect swatch(area.left(), y + lineHeight / 6, lineHeight * 2, lineHeight * 2 / 3);
    painter.fillRect(swatch, ColourOf(textureClass));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(swatch);
    painter.drawText(QRect(swatch.right() + lineHeight / 2, y, area.width(), lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, Shown(textureClass));
    y += lineHeight;
  }
}

// A quantity against depth: the value along the top, the depth growing
// downwards, each run of touching layers one step line.
struct DepthChart {
  QString title;
  calc::DepthQuantity quantity;
  bool logarithmic;
};
constexpr int kPercentStep = 10;

std::unique_ptr<QChart> ChartOf(const DepthChart& which, const std::vector<calc::DepthValue>& values,
                                const calc::AxisRange& depths) {
  auto chart = std::make_unique<QChart>();
  chart->legend()->hide();
  chart->setBackgroundVisible(false);
  chart->setTitleFont(ChartFont(9, true));
  chart->setTitle(which.title);
  std::vector<double> numbers;
  for (const calc::DepthValue& value : values) numbers.push_back(value.value);
  QAbstractAxis* across = nullptr;
  if (which.logarithmic) {
    auto* axis = new QLogValueAxis;
    axis->setBase(10);
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setMinorTickCount(8);
    const calc::Decades decades = calc::DecadesHolding(numbers).value_or(calc::Decades{-1, 1});
    axis->setRange(std::pow(10.0, decades.low), std::pow(10.0, decades.high));
    across = axis;
  } else {
    auto* axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%.0f"));
    const calc::AxisRange range = calc::StepsHolding(numbers, kPercentStep).value_or(calc::AxisRange{0, 100});
    axis->setRange(range.low, range.high);
    axis->setTickCount(static_cast<int>(std::lround((range.high - range.low) / kPercentStep)) + 1);
    across = axis;
  }
  auto* down = new QValueAxis;
  down->setReverse(true);
  down->setRange(depths.low, depths.high);
  // The sketch's depths, so that the scales name the same rows.
  down->setTickType(QValueAxis::TicksDynamic);
  down->setTickAnchor(0);
  down->setTickInterval(DepthTickStep(depths));
  down->setLabelFormat(QStringLiteral("%g"));
  for (QAbstractAxis* axis : {across, static_cast<QAbstractAxis*>(down)}) axis->setLabelsFont(ChartFont(8));
  chart->addAxis(across, Qt::AlignTop);
  chart->addAxis(down, Qt::AlignLeft);
  for (const std::vector<calc::ChartPoint>& line : calc::DepthSteps(values)) {
    auto* series = new QLineSeries;
    for (const calc::ChartPoint& point : line) series->append(point.x, point.y);
    series->setPen(QPen(Qt::black, 2));
    chart->addSeries(series);
    series->attachAxis(across);
    series->attachAxis(down);
  }
  return chart;
}

// Renders the chart into target; returns where its plot landed on the page.
QRect RenderChart(QPainter& painter, std::unique_ptr<QChart> chart, const QRect& target) {
  QGraphicsScene scene;
  QChart* shown = chart.release();
  scene.addItem(shown);  // the scene owns it now
  const QRectF source(0, 0, target.width() * kScreenDotsPerInch / kReportDotsPerInch,
                      target.height() * kScreenDotsPerInch / kReportDotsPerInch);
  shown->layout()->setContentsMargins(0, 0, 0, 0);
  shown->setGeometry(source);
  shown->layout()->activate();
  scene.render(&painter, QRectF(target), source);
  const QRectF plot = shown->plotArea();
  const qreal scale = target.height() / source.height();
  const auto onPage = [scale](qreal length) { return static_cast<int>(length * scale); };
  return QRect(target.left() + onPage(plot.left()), target.top() + onPage(plot.top()), onPage(plot.width()),
               onPage(plot.height()));
}

const DepthChart kDepthCharts[] = {
    {QStringLiteral("孔隙度 K（%）"), calc::DepthQuantity::Porosity, false},
    {QStringLiteral("透水土粒 λij（%）"), calc::DepthQuantity::PermeableShare, false},
    {QStringLiteral("渗透率 u（mm·min⁻¹）"), calc::DepthQuantity::Permeability, true},
};

// The three charts side by side; returns where the first one's plot landed.
QRect DrawCharts(QPainter& painter, const ProfileReport& report, const calc::Sketch& sketch,
                 const calc::AxisRange& depths, const QRect& area, int gap) {
  const int count = static_cast<int>(std::size(kDepthCharts));
  const int width = (area.width() - gap * (count - 1)) / count;
  QRect firstPlot;
  for (int i = 0; i < count; ++i) {
    const DepthChart& which = kDepthCharts[i];
    const QRect target(area.left() + i * (width + gap), area.top(), width, area.height());
    const std::vector<calc::DepthValue> values = calc::DepthValuesOf(report.layers, sketch, which.quantity);
    const QRect plot = RenderChart(painter, ChartOf(which, values, depths), target);
    if (i == 0) firstPlot = plot;
  }
  return firstPlot;
}

// What the charts leave off: the layers whose u = 0 a logarithmic axis cannot hold.
QStringList ChartNotes(const ProfileReport& report, const calc::Sketch& sketch) {
  const std::vector<std::string> withoutU = calc::LayersWithoutPermeability(report.layers, sketch);
  if (withoutU.empty()) return {};
  QStringList names;
  for (const std::string& name : withoutU) names.push_back(Shown(name));
  return {QStringLiteral("u = 0 的层不能画在对数轴上，未画出：%1。").arg(names.join(QStringLiteral("、")))};
}

void DrawPage(QPainter& painter, const ProfileReport& report, const QRect& page) {
  const int gap = page.width() / 40;
  int y = DrawReportTitle(painter, kTitle, QStringLiteral("剖面：") + Shown(report.name), Shown(report.dateTime),
                          page) +
          gap / 3;
  const calc::Sketch sketch = calc::SketchOf(report.layers);
  const auto below = [&](int top) { return QRect(page.left(), top + gap / 3, page.width(), page.bottom() - top); };
  const QRect figures = below(y);
  y = DrawTable(painter, QStringLiteral("剖面数据"), {2, 3}, FigureRows(report), FirstRow::Data,
                QRect(figures.left(), figures.top(), figures.width() / 2, figures.height()));
  y = DrawTable(painter, QStringLiteral("各层"), {3, 3, 3, 3, 3, 4}, LayerRows(report, ListedPlaces(report, sketch)),
                FirstRow::Names, below(y));
  y = DrawLines(painter, NoteLines(report), below(y));

  const int bottom = DrawReportFooter(painter, Shown(report.fileName), page) - gap / 3;
  const std::optional<calc::AxisRange> depths = calc::DepthAxisOf(sketch);
  const QRect rest(page.left(), y + gap, page.width(), bottom - y - gap);
  if (!depths) {
    DrawLines(painter, {QStringLiteral("剖面的层都缺少深度，不能按深度画出层次与曲线。")}, rest);
    return;
  }
  // Under the sketch its key, under the charts what they leave off.
  const std::vector<std::string> key = calc::LegendClasses(report.layers);
  const QStringList notes = ChartNotes(report, sketch);
  painter.setFont(ChartFont(kReportTablePoints));
  const int lineHeight = painter.fontMetrics().height();
  const int under = lineHeight * (static_cast<int>(std::max<qsizetype>(static_cast<qsizetype>(key.size()),
                                                                       notes.size() * 2)) + 1);
  const int sketchWidth = page.width() / 4;
  const QRect charts(rest.left() + sketchWidth + gap, rest.top(), rest.width() - sketchWidth - gap,
                     rest.height() - under);
  const QRect plot = DrawCharts(painter, report, sketch, *depths, charts, gap);
  DrawSketch(painter, report, sketch, *depths, QRect(rest.left(), rest.top(), sketchWidth, charts.height()),
             plot.top(), plot.bottom());
  DrawKey(painter, key, QRect(rest.left(), charts.bottom() + lineHeight / 2, sketchWidth, under));
  DrawLines(painter, notes, QRect(charts.left(), charts.bottom(), charts.width(), under));
}

}  // namespace

ReportPdf ProfileReportPdf(const ProfileReport& report) {
  ReportPdf pdf;
  QBuffer out(&pdf.bytes);
  out.open(QIODevice::WriteOnly);
  pdf.failure =
      DrawReportPdf(out, kTitle, [&](QPainter& painter, const QRect& page) { DrawPage(painter, report, page); });
  out.close();
  return pdf;
}
