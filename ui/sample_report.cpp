#include "ui/sample_report.h"

#include <QBuffer>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QSaveFile>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "base/number_text.h"
#include "calc/composition.h"
#include "calc/permeability.h"
#include "ui/report_page.h"
#include "ui/theory_charts.h"
#include "ui/uncertainty_report.h"

namespace {

constexpr int kDotsPerInch = kReportDotsPerInch;
// The charts are laid out as on a screen of this many dots per inch, a
// little finer than a real one so that their keys fit half a page.
constexpr int kScreenDotsPerInch = 110;
// With the uncertainty's section, which takes from their room, on a finer
// one still, so that the fullest page keeps every label of every chart.
constexpr int kScreenDotsPerInchBesideUncertainty = 125;

struct TableRow {
  QString label;
  QString value;  // an empty value is shown as "—"
};

struct Table {
  QString heading;  // over the first of tables side by side only
  std::vector<TableRow> rows;
};

QString ShownOrDash(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

// The total of the nine classes, as the grading chart counts them.
QString ClassTotal(const calc::SampleTexts& texts) {
  const double total = calc::TotalOfComposition(calc::PositionPercents(texts.classPercents)).total;
  QString text = QString::fromStdString(base::FormatFixed(total, 4));
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text;
}

// The details: the name heads the page; the depth, the date and the
// operator side by side; the remark, free text, below them on a line of its
// own.
QString NameLine(const calc::SampleDetails& d) { return QStringLiteral("样品名称：") + ShownOrDash(Shown(d.name)); }
std::vector<Table> DetailTables(const calc::SampleDetails& d) {
  return {
      {QStringLiteral("样品信息"), {{QStringLiteral("深度"), Shown(calc::DepthRangeText(d))}}},
      {QString(), {{QStringLiteral("采样日期"), Shown(d.samplingDate)}}},
      {QString(), {{QStringLiteral("操作者"), Shown(d.operatorName)}}},
  };
}
QString RemarkLine(const calc::SampleDetails& d) { return QStringLiteral("备注：") + ShownOrDash(Shown(d.remark)); }

std::vector<TableRow> InputRows(const calc::SampleTexts& t) {
  std::vector<TableRow> rows = {
      {QStringLiteral("土粒密度（g·cm⁻³）"), Shown(t.particleDensity)},
      {QStringLiteral("土壤容重（g·cm⁻³）"), Shown(t.bulkDensity)},
  };
  for (std::size_t i = 0; i < t.classPercents.size(); ++i) {
    rows.push_back({QStringLiteral("机械组成 %1（%）").arg(QString::fromUtf8(calc::kClassLabels[i])),
                    Shown(t.classPercents[i])});
  }
  rows.push_back({QStringLiteral("机械组成合计（%）"), ClassTotal(t)});
  return rows;
}

// u in the units reports and models use, converted from the number its
// text reads as; none when the text is no number.
std::optional<calc::PermeabilityInOtherUnits> OtherUnits(const std::string& permeability) {
  const std::optional<double> u = calc::ChartValue(permeability);
  if (!u) return std::nullopt;
  return calc::PermeabilityUnits(*u);
}

std::vector<TableRow> ResultRows(const calc::SampleTexts& t) {
  const auto units = OtherUnits(t.permeability);
  const auto unit = [&units](std::string calc::PermeabilityInOtherUnits::*text) {
    return units ? QString::fromStdString((*units).*text) : QString();
  };
  return {
      {QStringLiteral("实测土壤孔隙度 K（%）"), Shown(t.porosity)},
      {QStringLiteral("单粒百分含量 ε（%）"), Shown(t.epsilon)},
      {QStringLiteral("团粒百分含量 δ（%）"), Shown(t.delta)},
      {QStringLiteral("55式团粒百分含量 β（%）"), Shown(t.beta)},
      {QStringLiteral("45式单粒百分含量 γ（%）"), Shown(t.gamma)},
      {QStringLiteral("团聚系数 A"), Shown(t.coefficientA)},
      {QStringLiteral("孔隙度最大值 Kmax（%）"), Shown(t.kmax)},
      {QStringLiteral("透水土粒数量 λij（%）"), Shown(t.permeableShare)},
      {QStringLiteral("Σ di² λi %（cm²）"), Shown(t.compositionSum)},
      {QStringLiteral("土壤渗透率 u（mm·min⁻¹）"), Shown(t.permeability)},
      {QStringLiteral("土壤渗透率 u（cm·h⁻¹）"), unit(&calc::PermeabilityInOtherUnits::centimetresPerHour)},
      {QStringLiteral("土壤渗透率 u（cm·d⁻¹）"), unit(&calc::PermeabilityInOtherUnits::centimetresPerDay)},
      {QStringLiteral("土壤渗透率 u（m·s⁻¹）"), unit(&calc::PermeabilityInOtherUnits::metresPerSecond)},
  };
}

// The three kinds of pore, each a table of its share, its percentage and
// its water.
std::vector<TableRow> PoreWaterRows(const calc::PoreWaterTexts& texts, std::size_t kind) {
  std::vector<TableRow> rows;
  for (std::size_t i = kind * 3; i < kind * 3 + 3; ++i) {
    rows.push_back({QString::fromUtf8(calc::kPoreWaterResults[i].name), Shown(texts.*calc::kPoreWaterResults[i].text)});
  }
  return rows;
}

// The texture section: the class in each of the four systems, 卡庆斯基制
// under the soil type its scale is for, and the grading figures, all as
// SampleTextureOf gives them ("未定" shown as it is).
std::vector<TableRow> TextureClassRows(const calc::SampleTexture& t, calc::KachinskySoilType soilType) {
  return {
      {QStringLiteral("美国制"), Shown(t.usda)},
      {QStringLiteral("国际制"), Shown(t.isss)},
      {QStringLiteral("卡庆斯基制（%1）").arg(QString::fromUtf8(calc::SoilTypeName(soilType))), Shown(t.kachinsky)},
      {QStringLiteral("中国制"), Shown(t.china)},
  };
}
std::vector<TableRow> DiameterRows(const calc::GradingTexts& f) {
  return {
      {QStringLiteral("d10（mm）"), Shown(f.d10)},
      {QStringLiteral("d30（mm）"), Shown(f.d30)},
      {QStringLiteral("d50（mm）"), Shown(f.d50)},
      {QStringLiteral("d60（mm）"), Shown(f.d60)},
  };
}
std::vector<TableRow> GradingFigureRows(const calc::GradingTexts& f) {
  return {
      {QStringLiteral("Cu"), Shown(f.cu)},
      {QStringLiteral("Cc"), Shown(f.cc)},
      {QStringLiteral("物理性黏粒（%）"), Shown(f.physicalClay)},
      {QStringLiteral("石砾（%）"), Shown(f.gravel)},
  };
}
// How the figures were read, and the sample's 提示 when it has one.
QStringList TextureLines(const calc::SampleTexture& t) {
  QStringList lines = {QStringLiteral("注：") + QString::fromUtf8(calc::kInterpolationNote)};
  if (!t.hint.empty()) lines.push_back(QStringLiteral("提示：") + QString::fromStdString(t.hint));
  return lines;
}

// The method in a sentence and the constants its formula takes, as the
// main window's permeability group gives them.
const QStringList& MethodLines() {
  static const QStringList kLines = {
      QStringLiteral("计算方法：土壤结构组合（ε δ β γ）理论孔隙度法，由实测孔隙度 K、团聚系数 A 与 Σ di² λi % "
                     "计算土壤渗透率 u。"),
      QStringLiteral("常数：m = H = 5，g = 981 cm·s⁻²，t = 60 s，ν = 0.0131 cm²·s⁻¹，π = 3.1416。"),
  };
  return kLines;
}

constexpr int kHeadingPoints = 9;

int HeadingHeight(QPainter& painter) {
  painter.setFont(ChartFont(kHeadingPoints, true));
  return painter.fontMetrics().height();
}

void DrawHeading(QPainter& painter, const QString& heading, const QRect& area) {
  painter.setFont(ChartFont(kHeadingPoints, true));
  painter.setPen(Qt::black);
  painter.drawText(QRect(area.left(), area.top(), area.width(), HeadingHeight(painter)), Qt::AlignLeft, heading);
}

// Draws a table of label and value columns under a heading (none when
// empty, its room kept so that tables side by side line up); returns its
// bottom.
int DrawTable(QPainter& painter, const QString& heading, const std::vector<TableRow>& rows, const QRect& area) {
  DrawHeading(painter, heading, area);
  const int headingHeight = HeadingHeight(painter);
  painter.setFont(ChartFont(kReportTablePoints));
  const int rowHeight = painter.fontMetrics().height();
  const int labelWidth = area.width() * 60 / 100;
  int y = area.top() + headingHeight + rowHeight / 6;
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(area.left(), y, area.right(), y);
  for (const TableRow& row : rows) {
    painter.setPen(Qt::black);
    painter.drawText(QRect(area.left(), y, labelWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.label);
    painter.drawText(QRect(area.left() + labelWidth, y, area.width() - labelWidth, rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, ShownOrDash(row.value));
    y += rowHeight;
    painter.setPen(QPen(QColor(140, 140, 140), 1));
    painter.drawLine(area.left(), y, area.right(), y);
  }
  painter.setPen(Qt::black);
  return y;
}


// The size a chart drawn into target is laid out at: a screen's of the
// target's size, so that its text keeps its point size.
QRectF ScreenRect(const QRect& target, int screenDotsPerInch) {
  return QRectF(0, 0, target.width() * screenDotsPerInch / kDotsPerInch,
                target.height() * screenDotsPerInch / kDotsPerInch);
}

// A chart of the page, kept by the drawer from report to report in a scene
// of its own and marked anew for each. Laid out again at the size it had,
// it is drawn as a chart built afresh (the report tests compare the two);
// laid out at another size, Qt Charts can put an axis's tick a rounding
// away from where a fresh chart puts it, and a tick at the plot's edge then
// shows or hides. So it is built again when its size changes: seldom in a
// batch, where only what the page holds above the charts moves them.
class KeptChart {
 public:
  using Build = std::function<std::unique_ptr<QChart>()>;
  explicit KeptChart(Build build) : m_build(std::move(build)) {}

  // The chart to mark for a sample and draw into target, laid out as on a
  // screen of that many dots per inch.
  QChart& For(const QRect& target, int screenDotsPerInch) {
    if (m_chart == nullptr || ScreenRect(target, screenDotsPerInch) != m_laidOutAt) {
      m_scene = std::make_unique<QGraphicsScene>();
      m_chart = m_build().release();
      m_scene->addItem(m_chart);  // the scene owns it now
      m_laidOutAt = ScreenRect(target, screenDotsPerInch);
    }
    return *m_chart;
  }
  QGraphicsScene& Scene() { return *m_scene; }

 private:
  Build m_build;
  std::unique_ptr<QGraphicsScene> m_scene;
  QChart* m_chart = nullptr;  // in m_scene
  QRectF m_laidOutAt;
};

}  // namespace

struct ReportCharts {
  KeptChart porosity;
  KeptChart kmax;
  KeptChart grading;
};

namespace {

// Renders the kept chart, marked for the sample, into target.
void Render(QPainter& painter, KeptChart& kept, const QRect& target, int screenDotsPerInch) {
  QChart& chart = kept.For(target, screenDotsPerInch);
  const QRectF source = ScreenRect(target, screenDotsPerInch);
  // The page sets the charts' spacing itself: the chart's own border,
  // room kept for a window's frame, would take from the plots.
  chart.layout()->setContentsMargins(0, 0, 0, 0);
  chart.setGeometry(source);
  chart.layout()->activate();
  // A key whose place stays lays its entries out only when it is told to;
  // a chart drawn again with other entries tells it here, with no event
  // loop to tell it later.
  chart.legend()->layout()->activate();
  kept.Scene().render(&painter, QRectF(target), source);
}

// The grading chart, and under it the window's hint when the nine classes
// do not add up to 100, so that the printed curve is not taken for a whole
// composition.
void DrawGrading(QPainter& painter, KeptChart& grading, const calc::SampleTexts& texts, const QRect& target,
                 int screenDotsPerInch) {
  const std::string hint =
      calc::CompositionHint(calc::TotalOfComposition(calc::PositionPercents(texts.classPercents)));
  if (hint.empty()) {
    MarkGradingFrame(grading.For(target, screenDotsPerInch), texts);
    Render(painter, grading, target, screenDotsPerInch);
    return;
  }
  painter.setFont(ChartFont(10, true));
  const int lineHeight = painter.fontMetrics().height();
  const QRect chart = target.adjusted(0, 0, 0, -lineHeight);
  MarkGradingFrame(grading.For(chart, screenDotsPerInch), texts);
  Render(painter, grading, chart, screenDotsPerInch);
  painter.setPen(Qt::black);
  painter.drawText(QRect(target.left(), target.bottom() - lineHeight, target.width(), lineHeight),
                   Qt::AlignHCenter | Qt::AlignVCenter, QString::fromStdString(hint));
}

// Tables side by side across the area, as many columns as tables; returns
// the bottom of the longest.
int DrawSideBySide(QPainter& painter, const std::vector<Table>& tables, const QRect& area, int gap) {
  const int count = static_cast<int>(tables.size());
  const int width = (area.width() - gap * (count - 1)) / count;
  int bottom = area.top();
  for (int i = 0; i < count; ++i) {
    const QRect column(area.left() + i * (width + gap), area.top(), width, area.height());
    const Table& table = tables[static_cast<std::size_t>(i)];
    bottom = std::max(bottom, DrawTable(painter, table.heading, table.rows, column));
  }
  return bottom;
}

// The texture section in the columns of the tables above it: the classes
// under the inputs, the figures under the results; returns its bottom.
int DrawTexture(QPainter& painter, const SampleReport& report, const QRect& area, int gap) {
  const calc::SampleTexture texture = calc::SampleTextureOf(report.texts.classPercents, report.soilType);
  const int columnWidth = (area.width() - gap) / 2;
  const QRect classes(area.left(), area.top(), columnWidth, area.height());
  const QRect figures(area.left() + columnWidth + gap, area.top(), columnWidth, area.height());
  const int bottom = std::max(
      DrawTable(painter, QStringLiteral("质地与级配"), TextureClassRows(texture, report.soilType), classes),
      DrawSideBySide(painter,
                     {{QString(), DiameterRows(texture.figures)}, {QString(), GradingFigureRows(texture.figures)}},
                     figures, gap));
  return DrawReportLines(painter, TextureLines(texture), QRect(area.left(), bottom, area.width(), area.bottom() - bottom));
}

void DrawPage(QPainter& painter, const SampleReport& report, ReportCharts& charts, const QRect& page) {
  const int gap = page.width() / 40;
  int y = DrawReportTitle(painter, QStringLiteral("土壤物理性质计算报告"), NameLine(report.details),
                          Shown(report.dateTime), page);
  painter.setFont(ChartFont(kReportTablePoints));
  const int lineHeight = painter.fontMetrics().height();

  const int columnWidth = (page.width() - gap) / 2;
  const auto below = [&](int top) { return QRect(page.left(), top + gap / 3, page.width(), page.bottom() - top); };
  y = DrawSideBySide(painter, DetailTables(report.details), below(y), gap);
  // A long remark keeps to two lines, leaving the page its room.
  y = DrawReportLines(painter, {RemarkLine(report.details)}, QRect(page.left(), y, page.width(), lineHeight * 11 / 5));
  y = DrawSideBySide(painter,
                     {{QStringLiteral("输入数据"), InputRows(report.texts)},
                      {QStringLiteral("计算结果"), ResultRows(report.texts)}},
                     below(y), gap);
  if (report.poreWater) {
    y = DrawSideBySide(painter,
                       {{QStringLiteral("孔隙类型与土壤水分类型"), PoreWaterRows(*report.poreWater, 0)},
                        {QString(), PoreWaterRows(*report.poreWater, 1)},
                        {QString(), PoreWaterRows(*report.poreWater, 2)}},
                       below(y), gap);
  }
  y = DrawTexture(painter, report, below(y), gap);
  if (report.uncertainty) {
    y = DrawUncertaintySection(painter, *report.uncertainty, report.texts, below(y), kReportTablePoints, kHeadingPoints);
  }
  y = DrawReportLines(painter, MethodLines(), below(y)) + gap / 3;

  // The porosity curves across the page, the other two side by side below;
  // those two carry their keys under the plot, the porosity chart beside
  // it, so a little less than half the height gives the plots alike room.
  const int chartsBottom = DrawReportFooter(painter, Shown(report.fileName), page) - gap / 3;
  const int chartsHeight = chartsBottom - y;
  const int firstHeight = chartsHeight * 44 / 100;
  const QRect first(page.left(), y, page.width(), firstHeight);
  const int screenDpi = report.uncertainty ? kScreenDotsPerInchBesideUncertainty : kScreenDotsPerInch;
  MarkPorosityCurves(charts.porosity.For(first, screenDpi), report.texts);
  Render(painter, charts.porosity, first, screenDpi);
  const int secondTop = y + firstHeight + gap / 3;
  const QRect lower(page.left(), secondTop, columnWidth, chartsBottom - secondTop);
  MarkKmaxTable(charts.kmax.For(lower, screenDpi), report.texts);
  Render(painter, charts.kmax, lower, screenDpi);
  DrawGrading(painter, charts.grading, report.texts, lower.translated(columnWidth + gap, 0), screenDpi);
}

// Writes the report's page as PDF into out; nullopt when drawn, else what
// failed.
std::optional<std::string> DrawReport(QIODevice& out, const SampleReport& report, ReportCharts& charts) {
  return DrawReportPdf(out, QStringLiteral("土壤物理性质计算报告"), [&](QPainter& painter, const QRect& page) {
    DrawPage(painter, report, charts, page);
  });
}

// Qt Charts strokes a line of a solid pen segment by segment, each its own
// path in the PDF, and a line of any other pen as one path: the fifty curves
// are 2,500 strokes, most of the page's content and of the time spent
// compressing it. One dash longer than any curve, with no gap, draws them solid,
// one path each; only where two segments meet does the stroke's corner
// differ, by less than the line's width.
constexpr qreal kDashLongerThanAnyCurve = 1e6;  // in line widths

void DrawCurvesAsPaths(QChart& chart) {
  for (QAbstractSeries* series : chart.series()) {
    auto* line = qobject_cast<QLineSeries*>(series);
    if (line == nullptr) continue;
    QPen pen = line->pen();
    pen.setDashPattern({kDashLongerThanAnyCurve, 0});
    line->setPen(pen);
  }
}

std::unique_ptr<QChart> PorosityCurvesAsPaths() {
  std::unique_ptr<QChart> chart = PorosityCurvesChart();
  DrawCurvesAsPaths(*chart);
  return chart;
}

}  // namespace

SampleReportDrawer::SampleReportDrawer()
    : m_charts(std::make_unique<ReportCharts>(ReportCharts{
          KeptChart(PorosityCurvesAsPaths), KeptChart(KmaxTableChart), KeptChart(GradingFrameChart)})) {}

SampleReportDrawer::~SampleReportDrawer() = default;

ReportPdf SampleReportDrawer::Draw(const SampleReport& report) {
  ReportPdf pdf;
  QBuffer out(&pdf.bytes);
  out.open(QIODevice::WriteOnly);
  pdf.failure = DrawReport(out, report, *m_charts);
  out.close();
  return pdf;
}

ReportPdf SampleReportPdf(const SampleReport& report) { return SampleReportDrawer().Draw(report); }

std::optional<std::string> WriteSampleReport(SampleReportDrawer& drawer, const SampleReport& report,
                                             const std::string& path) {
  const auto failed = [&path](const std::string& why) { return "无法写入报告 " + path + "：" + why; };
  const QString file = QString::fromStdString(path);
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return failed(out.errorString().toStdString());
  const ReportPdf pdf = drawer.Draw(report);
  if (pdf.failure) {
    out.cancelWriting();
    return failed(*pdf.failure);
  }
  if (out.write(pdf.bytes) != pdf.bytes.size() || !out.commit()) return failed(out.errorString().toStdString());
  return std::nullopt;
}

std::optional<std::string> WriteSampleReport(const SampleReport& report, const std::string& path) {
  SampleReportDrawer drawer;
  return WriteSampleReport(drawer, report, path);
}
