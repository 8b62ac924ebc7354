#include "ui/sample_report.h"

#include <QBuffer>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <algorithm>
#include <vector>

#include "base/number_text.h"
#include "calc/composition.h"
#include "framework/fonts.h"
#include "ui/theory_charts.h"

namespace {

constexpr int kDotsPerInch = 300;
// The charts are laid out as on a screen of this many dots per inch, a
// little finer than a real one so that their keys fit half a page.
constexpr int kScreenDotsPerInch = 110;
constexpr qreal kMarginMm = 14;

struct TableRow {
  QString label;
  QString value;
};

// The total of the nine classes, as the grading chart counts them.
QString ClassTotal(const calc::SampleTexts& texts) {
  const double total = calc::TotalOfComposition(calc::PositionPercents(texts.classPercents)).total;
  QString text = QString::fromStdString(base::FormatFixed(total, 4));
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text;
}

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

std::vector<TableRow> ResultRows(const calc::SampleTexts& t) {
  return {
      {QStringLiteral("实测土壤孔隙度 K%"), Shown(t.porosity)},
      {QStringLiteral("单粒百分含量 ε%"), Shown(t.epsilon)},
      {QStringLiteral("团粒百分含量 δ%"), Shown(t.delta)},
      {QStringLiteral("55式团粒百分含量 β%"), Shown(t.beta)},
      {QStringLiteral("45式单粒百分含量 γ%"), Shown(t.gamma)},
      {QStringLiteral("团聚系数 A"), Shown(t.coefficientA)},
      {QStringLiteral("孔隙度最大值 Kmax"), Shown(t.kmax)},
      {QStringLiteral("透水土粒数量 λij%"), Shown(t.permeableShare)},
      {QStringLiteral("Σ di² λi %（cm²）"), Shown(t.compositionSum)},
      {QStringLiteral("土壤渗透率 u（mm·min⁻¹）"), Shown(t.permeability)},
  };
}

// Draws a table of label and value columns with a heading; returns its bottom.
int DrawTable(QPainter& painter, const QString& heading, const std::vector<TableRow>& rows,
              const QRect& area) {
  painter.setFont(ChartFont(11, true));
  const int headingHeight = painter.fontMetrics().height();
  painter.drawText(QRect(area.left(), area.top(), area.width(), headingHeight), Qt::AlignLeft, heading);
  painter.setFont(ChartFont(9));
  const int rowHeight = painter.fontMetrics().height() * 13 / 10;
  const int labelWidth = area.width() * 62 / 100;
  int y = area.top() + headingHeight + rowHeight / 4;
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(area.left(), y, area.right(), y);
  for (const TableRow& row : rows) {
    painter.setPen(Qt::black);
    painter.drawText(QRect(area.left(), y, labelWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     row.label);
    painter.drawText(QRect(area.left() + labelWidth, y, area.width() - labelWidth, rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, row.value.isEmpty() ? QStringLiteral("—") : row.value);
    y += rowHeight;
    painter.setPen(QPen(QColor(170, 170, 170), 1));
    painter.drawLine(area.left(), y, area.right(), y);
  }
  painter.setPen(Qt::black);
  return y;
}

// Renders the chart of the scene into target, laid out as it would be on a
// screen of the target's size so that its text keeps its point size.
void Render(QPainter& painter, QGraphicsScene& scene, QChart& chart, const QRect& target) {
  const QRectF source(0, 0, target.width() * kScreenDotsPerInch / kDotsPerInch,
                      target.height() * kScreenDotsPerInch / kDotsPerInch);
  chart.setGeometry(source);
  chart.layout()->activate();
  // A key whose place stays lays its entries out only when it is told to;
  // a chart drawn again with other entries tells it here, with no event
  // loop to tell it later.
  chart.legend()->layout()->activate();
  scene.render(&painter, QRectF(target), source);
}

void DrawChart(QPainter& painter, TheoryChart which, const calc::SampleTexts& texts, const QRect& target) {
  BuiltChart built = BuildTheoryChart(which, texts);
  QGraphicsScene scene;
  QChart* chart = built.chart.release();
  scene.addItem(chart);  // the scene owns it now
  Render(painter, scene, *chart, target);
}

// The grading chart, and under it the window's hint when the nine classes
// do not add up to 100, so that the printed curve is not taken for a whole
// composition.
void DrawGrading(QPainter& painter, const calc::SampleTexts& texts, const QRect& target) {
  const std::string hint =
      calc::CompositionHint(calc::TotalOfComposition(calc::PositionPercents(texts.classPercents)));
  if (hint.empty()) {
    DrawChart(painter, TheoryChart::Grading, texts, target);
    return;
  }
  painter.setFont(ChartFont(10, true));
  const int lineHeight = painter.fontMetrics().height();
  DrawChart(painter, TheoryChart::Grading, texts, target.adjusted(0, 0, 0, -lineHeight));
  painter.setPen(Qt::black);
  painter.drawText(QRect(target.left(), target.bottom() - lineHeight, target.width(), lineHeight),
                   Qt::AlignHCenter | Qt::AlignVCenter, QString::fromStdString(hint));
}

// The porosity chart of the drawer, marked for the sample.
struct PorosityChart {
  QGraphicsScene& scene;
  QChart& chart;
};

void DrawPage(QPainter& painter, const SampleReport& report, const PorosityChart& porosity, const QRect& page) {
  const int gap = page.width() / 40;
  int y = page.top();
  painter.setFont(ChartFont(17, true));
  const int titleHeight = painter.fontMetrics().height();
  painter.drawText(QRect(page.left(), y, page.width(), titleHeight), Qt::AlignHCenter,
                   QStringLiteral("土壤物理性质计算报告"));
  y += titleHeight + gap / 3;
  painter.setFont(ChartFont(10));
  const int lineHeight = painter.fontMetrics().height();
  const QString name = report.details.name.empty() ? QStringLiteral("（未填写）") : Shown(report.details.name);
  painter.drawText(QRect(page.left(), y, page.width() / 2, lineHeight), Qt::AlignLeft,
                   QStringLiteral("样品名称：") + name);
  painter.drawText(QRect(page.left() + page.width() / 2, y, page.width() / 2, lineHeight), Qt::AlignRight,
                   QStringLiteral("日期时间：") + Shown(report.dateTime));
  y += lineHeight + gap / 2;

  const int columnWidth = (page.width() - gap) / 2;
  const int inputsBottom = DrawTable(painter, QStringLiteral("输入数据"), InputRows(report.texts),
                                     QRect(page.left(), y, columnWidth, page.height()));
  const int resultsBottom = DrawTable(painter, QStringLiteral("计算结果"), ResultRows(report.texts),
                                      QRect(page.left() + columnWidth + gap, y, columnWidth, page.height()));
  y = std::max(inputsBottom, resultsBottom) + gap / 2;

  // The porosity curves across the page, the other two side by side below.
  const int chartsHeight = page.bottom() - y;
  const int firstHeight = chartsHeight * 52 / 100;
  MarkPorosityCurves(porosity.chart, report.texts);
  Render(painter, porosity.scene, porosity.chart, QRect(page.left(), y, page.width(), firstHeight));
  const int secondTop = y + firstHeight + gap / 3;
  const QRect lower(page.left(), secondTop, columnWidth, page.bottom() - secondTop);
  DrawChart(painter, TheoryChart::Kmax, report.texts, lower);
  DrawGrading(painter, report.texts, lower.translated(columnWidth + gap, 0));
}

// Writes the report's page as PDF into out; nullopt when drawn, else what
// failed.
std::optional<std::string> DrawReport(QIODevice& out, const SampleReport& report, const PorosityChart& porosity) {
  InstallFontSubstitutes();
  QPdfWriter writer(&out);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
  writer.setResolution(kDotsPerInch);
  writer.setTitle(QStringLiteral("土壤物理性质计算报告"));
  writer.setCreator(QStringLiteral("Quorvel"));
  QPainter painter;
  if (!painter.begin(&writer)) return "无法开始绘制页面";
  painter.setRenderHint(QPainter::Antialiasing);
  // The painter's origin is the top-left corner inside the margins.
  const QRect paintRect = writer.pageLayout().paintRectPixels(kDotsPerInch);
  DrawPage(painter, report, porosity, QRect(QPoint(0, 0), paintRect.size()));
  if (!painter.end()) return "页面未能写完";
  return std::nullopt;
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

}  // namespace

SampleReportDrawer::SampleReportDrawer()
    : m_porosityScene(std::make_unique<QGraphicsScene>()), m_porosity(PorosityCurvesChart().release()) {
  DrawCurvesAsPaths(*m_porosity);
  m_porosityScene->addItem(m_porosity);  // the scene owns it now
}

SampleReportDrawer::~SampleReportDrawer() = default;

ReportPdf SampleReportDrawer::Draw(const SampleReport& report) {
  ReportPdf pdf;
  QBuffer out(&pdf.bytes);
  out.open(QIODevice::WriteOnly);
  pdf.failure = DrawReport(out, report, {*m_porosityScene, *m_porosity});
  out.close();
  return pdf;
}

ReportPdf SampleReportPdf(const SampleReport& report) { return SampleReportDrawer().Draw(report); }

std::optional<std::string> WriteSampleReport(const SampleReport& report, const std::string& path) {
  const auto failed = [&path](const std::string& why) { return "无法写入报告 " + path + "：" + why; };
  const QString file = QString::fromStdString(path);
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return failed(out.errorString().toStdString());
  const ReportPdf pdf = SampleReportPdf(report);
  if (pdf.failure) {
    out.cancelWriting();
    return failed(*pdf.failure);
  }
  if (out.write(pdf.bytes) != pdf.bytes.size() || !out.commit()) return failed(out.errorString().toStdString());
  return std::nullopt;
}
