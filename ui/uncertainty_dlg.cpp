/*
 * Runs an uncertainty calculation for one soil sample in the background and shows its outcome as a
 * table and a histogram of u. The fields are read into one input, the run starts through
 * std::async, and a timer on the GUI thread polls it until it is ready. The two threads share
 * m_done, which the run writes, and m_stop, which the window sets to end it. The results are kept
 * in m_results, and both table and histogram are drawn from them. The run's callback uses the
 * window, so closing or destroying the window must first wait for the run.
 */
#include "ui/uncertainty_dlg.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <utility>

#include "base/number_text.h"
#include "calc/uncertainty_text.h"
#include "framework/message_box.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/remembered_settings.h"
#include "ui/theory_charts.h"

namespace {

// The end of a run is noticed at a tick, so results can appear about this much after it finishes.
constexpr int kPollMilliseconds = 50;
constexpr std::size_t kHistogramBins = 40;

// The three standard uncertainties, each with its field and its name in a
// message.
struct UncertaintyField {
  int id;
  const char* name;
  // A member pointer, so that one loop can fill the fields from the remembered settings and
  // another can read them back.
  double UncertaintyDefaults::*value;
};
constexpr UncertaintyField kUncertaintyFields[] = {
    {IDC_UNC_PARTICLE_DENSITY, "u(ρs)", &UncertaintyDefaults::particleDensity},
    {IDC_UNC_BULK_DENSITY, "u(ρb)", &UncertaintyDefaults::bulkDensity},
    {IDC_UNC_CLASSES, "u(p)", &UncertaintyDefaults::classes},
};

// Either density: its replicates' field, where the value the run takes is
// shown, the sample's text and the uncertainty stated for it.
struct DensityRow {
  int replicatesId;
  int usedId;
  const char* name;
  std::string calc::ChainInput::*text;
  int uncertaintyId;
  double UncertaintyDefaults::*stated;
  // Where the run's uncertainty goes. It can differ from the stated one when replicates are typed,
  // so the two are kept apart.
  double calc::UncertaintyInput::*used;
};
constexpr DensityRow kDensityRows[] = {
    {IDC_UNC_PARTICLE_REPLICATES, IDC_UNC_PARTICLE_USED, "ρs", &calc::ChainInput::particleDensity,
     IDC_UNC_PARTICLE_DENSITY, &UncertaintyDefaults::particleDensity,
     &calc::UncertaintyInput::particleDensityUncertainty},
    {IDC_UNC_BULK_REPLICATES, IDC_UNC_BULK_USED, "ρb", &calc::ChainInput::bulkDensity, IDC_UNC_BULK_DENSITY,
     &UncertaintyDefaults::bulkDensity, &calc::UncertaintyInput::bulkDensityUncertainty},
};

// The order must match the column numbers in ShowResults; the list's size also sets the table's
// column count.
const QStringList kTableHeadings = {QStringLiteral("结果"), QStringLiteral("数值"), QStringLiteral("标准不确定度"),
                                    QStringLiteral("结果 ± U（k = 2）"), QStringLiteral("95% 区间")};

// The result points into the caller's text, which must outlive it. Line breaks are not trimmed.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The whole text as a number or an integer, read in the C locale.
template <class T>
std::optional<T> WholeNumber(std::string_view text) {
  text = Trimmed(text);
  T value{};
  // from_chars skips no leading blanks, hence the trimming, and takes no minus sign for an
  // unsigned type, so "-1" is refused as a seed.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be reached: "12a" stops at the "a" and is refused, as is "1e5" when an integer is
  // wanted. A number too large for T comes back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> UncertaintyOf(std::string_view text) {
  const std::optional<double> value = WholeNumber<double>(text);
  // from_chars reads "inf" and "nan" as doubles, so finiteness is checked apart from the sign.
  // Zero is allowed.
  if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
  return value;
}

// The density's value and uncertainty: its replicates', or the sample's
// text alone with the stated uncertainty when none are typed.
calc::Replicates DensityOf(const calc::ChainInput& sample, const DensityRow& row, std::string_view replicates,
                           double stated) {
  // Blank replicates count as none typed: the result is then one value with no error, so callers
  // need no separate case.
  if (Trimmed(replicates).empty()) return {base::ParseNumber(sample.*row.text), stated, 1, {}};
  return calc::CombineReplicates(replicates, stated);
}

// A value shown beside its field, to four significant digits; the run
// takes it whole.
QString Short(double value) { return QString::number(value, 'g', 4); }

QTableWidgetItem* Cell(const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  // Leaving out the editable flag keeps the text selectable but fixed.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// The chart owns the line. Its axes are attached later by HistogramChart, once all series are in.
QLineSeries* VerticalLine(QChart& chart, const QString& name, double x, double top, Qt::PenStyle style) {
  auto* line = new QLineSeries(&chart);
  line->setName(name);
  line->append(x, 0);
  line->append(x, top);
  line->setPen(QPen(Qt::black, 2, style));
  chart.addSeries(line);
  return line;
}

// u's kept draws as a filled outline of bins, and upright lines at the
// interval's ends and at the value.
std::unique_ptr<QChart> HistogramChart(const calc::UncertaintyResults& results) {
  auto chart = std::make_unique<QChart>();
  chart->setTitle(QStringLiteral("u 的分布（mm·min⁻¹）"));
  chart->setTitleFont(ChartFont(9, true));
  const calc::Histogram bins = calc::BinDraws(results.permeabilityDraws, kHistogramBins);
  auto* outline = new QLineSeries(chart.get());
  std::size_t most = 0;
  for (std::size_t i = 0; i < bins.counts.size(); ++i) {
    const double left = bins.low + bins.width * static_cast<double>(i);
    const double count = static_cast<double>(bins.counts[i]);
    // Two points per bin make a flat top, and the next bin starts at the same x, which draws the
    // step. With low 0, width 2 and counts 3 and 5 the points are (0,3), (2,3), (2,5), (4,5).
    outline->append(left, count);
    outline->append(left + bins.width, count);
    most = std::max(most, bins.counts[i]);
  }
  auto* bars = new QAreaSeries(outline);
  bars->setName(QStringLiteral("次数"));
  bars->setBrush(QColor(190, 190, 190));
  bars->setPen(QPen(QColor(90, 90, 90), 1));
  chart->addSeries(bars);
  const calc::ResultUncertainty& u = results.results[calc::kPermeabilityQuantity];
  // Five percent of headroom above the tallest bin, so 100 draws give 106. The added 1 keeps the
  // axis from collapsing when the counts are all zero.
  const double top = static_cast<double>(most) * 1.05 + 1;
  VerticalLine(*chart, QStringLiteral("95% 区间下限"), u.low, top, Qt::DashLine);
  VerticalLine(*chart, QStringLiteral("95% 区间上限"), u.high, top, Qt::DashLine);
  VerticalLine(*chart, QStringLiteral("计算值"), u.value, top, Qt::SolidLine);
  auto* x = new QValueAxis(chart.get());
  auto* y = new QValueAxis(chart.get());
  // Keeps the x range from being empty when the draws do not spread. With width 0 and u = 2 the
  // spread is about 0.002; the 1e-12 covers u = 0.
  const double spread = std::max(bins.width * static_cast<double>(kHistogramBins), std::abs(u.value) * 1e-3 + 1e-12);
  // The calculated value may lie outside the draws, so both ends of the range are widened to take
  // it in.
  const double least = std::min(bins.low, u.value);
  const double greatest = std::max(bins.low + spread, u.value);
  x->setRange(least - spread * 0.02, greatest + spread * 0.02);
  y->setRange(0, top);
  y->setLabelFormat(QStringLiteral("%d"));
  for (QValueAxis* axis : {x, y}) {
    axis->setLabelsFont(ChartFont(7));
    chart->addAxis(axis, axis == x ? Qt::AlignBottom : Qt::AlignLeft);
  }
  // A series can be attached only to an axis the chart already has, so this follows the addAxis
  // loop.
  for (QAbstractSeries* series : chart->series()) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
  chart->legend()->setFont(ChartFont(7));
  chart->legend()->setAlignment(Qt::AlignBottom);
  // The two ends share one key.
  chart->legend()->markers(chart->series()[2]).front()->setVisible(false);
  // Series are numbered as added: 0 the area, 1 the lower end, 2 the upper end, 3 the value.
  // Adding one earlier would relabel the wrong key.
  chart->legend()->markers(chart->series()[1]).front()->setLabel(QStringLiteral("95% 区间"));
  return chart;
}

// A frame of the template filled by a widget of the window's own.
void Fill(QWidget* frame, QWidget* inside) {
  // The layout makes the frame the widget's parent, so widgets created without a parent are
  // deleted with the window.
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(inside);
}

// The view takes the chart; the chart it showed is deleted, which the view
// itself would only let go of.
void ShowChart(QChartView& view, std::unique_ptr<QChart> chart) {
  // The old chart is destroyed at the end of the function, after the view has let go of it.
  const std::unique_ptr<QChart> old(view.chart());
  view.setChart(chart.release());
}

}  // namespace

CUncertaintyDlg::CUncertaintyDlg(calc::ChainInput sample, QWidget* parent)
    : CDialog(IDD_UNCERTAINTY, ProgramResources(), parent), m_sample(std::move(sample)) {}

// The run's callback writes m_done and reads m_stop, so it must have ended before the members go.
CUncertaintyDlg::~CUncertaintyDlg() { StopAndWait(); }

const std::vector<MessageEntry>& CUncertaintyDlg::GetMessageMap() const {
  static const std::vector<MessageEntry> kMap = [] {
    using D = CUncertaintyDlg;
    std::vector<MessageEntry> map = {
        OnClicked(IDC_UNC_COMPUTE, &D::OnCompute),
        OnClicked(IDC_UNC_STOP, &D::OnStop),
    };
    // Only the fields ShowUsedValues reads are listed; the u(p) field has no value shown beside
    // it.
    for (int id : {IDC_UNC_PARTICLE_DENSITY, IDC_UNC_BULK_DENSITY, IDC_UNC_PARTICLE_REPLICATES,
                   IDC_UNC_BULK_REPLICATES}) {
      map.push_back(OnChanged(id, &D::ShowUsedValues));
    }
    return map;
  }();
  return kMap;
}

int CUncertaintyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const UncertaintyDefaults defaults = RememberedUncertaintyDefaults();
  for (const UncertaintyField& field : kUncertaintyFields) {
    SetDlgItemText(field.id, calc::SignificantText(defaults.*field.value));
  }
  SetDlgItemText(IDC_UNC_TRIALS, base::FormatInteger(static_cast<long long>(defaults.trials)));
  // Unlike the number of trials, the seed is not taken from the remembered settings: each opening
  // starts from the same one.
  SetDlgItemText(IDC_UNC_SEED, std::to_string(calc::kDefaultSeed));
  m_progress = new QProgressBar;
  m_progress->setTextVisible(true);
  m_progress->setAccessibleName(QStringLiteral("计算进度"));
  Fill(GetDlgItem(IDC_UNC_PROGRESS), m_progress);
  m_table = new QTableWidget(static_cast<int>(calc::kUncertainCount), static_cast<int>(kTableHeadings.size()));
  m_table->setHorizontalHeaderLabels(kTableHeadings);
  m_table->verticalHeader()->hide();
  m_table->horizontalHeader()->setStretchLastSection(true);
  m_table->setAccessibleName(QStringLiteral("各结果的不确定度"));
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setTabKeyNavigation(false);
  Fill(GetDlgItem(IDC_UNC_TABLE), m_table);
  m_histogram = new QChartView;
  m_histogram->setRenderHint(QPainter::Antialiasing);
  m_histogram->setFocusPolicy(Qt::NoFocus);
  Fill(GetDlgItem(IDC_UNC_HISTOGRAM), m_histogram);
  m_poll = new QTimer(this);
  m_poll->setInterval(kPollMilliseconds);
  connect(m_poll, &QTimer::timeout, this, [this] { RunGuarded([this] { Poll(); }); });
  // Needs the table and the histogram view, so it comes after both are made.
  ClearResults();
  ShowRunning(false);
  ShowUsedValues();
  return 1;
}

QChart* CUncertaintyDlg::Histogram() const {
  // The view holds an empty chart even without results, so m_results decides.
  return m_results ? m_histogram->chart() : nullptr;
}

// Beside each density's replicates, the value and uncertainty the run
// takes, or nothing while a field cannot be read (计算 names it).
void CUncertaintyDlg::ShowUsedValues() {
  for (const DensityRow& row : kDensityRows) {
    const std::optional<double> stated = UncertaintyOf(GetDlgItemText(row.uncertaintyId, kWholeText));
    const std::string replicates = GetDlgItemText(row.replicatesId, kWholeText);
    // The 0 only lets the call go ahead when the stated uncertainty cannot be read; the text below
    // then stays empty.
    const calc::Replicates used = DensityOf(m_sample, row, replicates, stated.value_or(0));
    QString text;
    if (stated && used.error.empty()) {
      text = QStringLiteral("采用 %1 = %2，u = %3 g·cm⁻³").arg(row.name, Short(used.value), Short(used.uncertainty));
      if (!Trimmed(replicates).empty()) text += QStringLiteral("（%1 个值）").arg(used.count);
    }
    SetDlgItemText(row.usedId, text.toStdString());
  }
}

// The run the fields ask for; a field that cannot be read is named in a
// box and takes the focus, every field as typed.
std::optional<calc::UncertaintyInput> CUncertaintyDlg::ReadInput() {
  const auto refuse = [this](int id, const std::string& message) {
    AfxMessageBox(message, MB_ICONWARNING);
    GotoDlgCtrl(id);
    return std::nullopt;
  };
  // Collects what is typed, to be remembered only once every field has been read.
  UncertaintyDefaults typed;
  for (const UncertaintyField& field : kUncertaintyFields) {
    const std::string text = GetDlgItemText(field.id, kWholeText);
    const std::optional<double> value = UncertaintyOf(text);
    if (!value) return refuse(field.id, std::string(field.name) + " 须为不小于 0 的数：" + text);
    typed.*field.value = *value;
  }
  calc::UncertaintyInput input;
  input.measured = m_sample;
  for (const DensityRow& row : kDensityRows) {
    const std::string replicates = GetDlgItemText(row.replicatesId, kWholeText);
    const calc::Replicates used = DensityOf(m_sample, row, replicates, typed.*row.stated);
    if (!used.error.empty()) return refuse(row.replicatesId, std::string(row.name) + " 重复测定：" + used.error);
    // The run's copy of the sample gets the replicates' value as text; m_sample stays as given.
    // Without replicates the sample's own text goes through unchanged.
    if (!Trimmed(replicates).empty()) input.measured.*row.text = calc::SignificantText(used.value);
    input.*row.used = used.uncertainty;
  }
  input.classUncertainty = typed.classes;
  const std::string trialsText = GetDlgItemText(IDC_UNC_TRIALS, kWholeText);
  const std::optional<std::size_t> trials = WholeNumber<std::size_t>(trialsText);
  if (!trials || *trials < calc::kFewestTrials || *trials > calc::kMostTrials) {
    return refuse(IDC_UNC_TRIALS, "抽样次数 M 须为 " + std::to_string(calc::kFewestTrials) + " 至 " +
                                      std::to_string(calc::kMostTrials) + " 的整数：" + trialsText);
  }
  const std::string seedText = GetDlgItemText(IDC_UNC_SEED, kWholeText);
  const std::optional<std::uint64_t> seed = WholeNumber<std::uint64_t>(seedText);
  if (!seed) {
    return refuse(IDC_UNC_SEED, "随机种子须为 0 至 " + std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                                    " 的整数：" + seedText);
  }
  typed.trials = *trials;
  // Remembers the stated uncertainties as typed, not those worked out from replicates, which
  // belong to this sample.
  RememberUncertaintyDefaults(typed);
  input.trials = *trials;
  input.seed = *seed;
  input.threads = std::thread::hardware_concurrency();
  return input;
}

void CUncertaintyDlg::OnCompute() {
  // A second start would reset m_stop under the first run, and assigning to m_run would block
  // until that run ended.
  if (Running()) return;
  const std::optional<calc::UncertaintyInput> input = ReadInput();
  if (!input) return;
  // Done after the input is accepted, so a refused field leaves the earlier results in view.
  ClearResults();
  // Kept from the run's own input, because the fields may be edited before ShowResults needs these
  // texts.
  m_runTexts = calc::SampleTextsOf(input->measured, calc::RunChain(input->measured));
  m_done = 0;
  // Must be reset before the launch: a flag left from an earlier stop would cancel the new run at
  // its first report.
  m_stop = false;
  m_progress->setRange(0, static_cast<int>(input->trials));
  m_progress->setValue(0);
  // The async policy matters: a deferred task would never report ready to Poll. The input is
  // captured by copy because the local one ends with this method.
  m_run = std::async(std::launch::async, [this, input = *input] {
    // Called off the GUI thread, so it must touch no widget. Returning false asks the run to end.
    return calc::RunUncertainty(input, [this](std::size_t done, std::size_t) {
      m_done = done;
      return !m_stop;
    });
  });
  ShowRunning(true);
  m_poll->start();
}

// Only asks. The buttons and the summary change when Poll finds the run finished.
void CUncertaintyDlg::OnStop() { m_stop = true; }

// Blocks the GUI thread until the run has seen the flag, and leaves the outcome in m_run for the
// caller.
void CUncertaintyDlg::StopAndWait() {
  if (!Running()) return;
  m_stop = true;
  m_run.wait();
}

void CUncertaintyDlg::OnCancel() {
  if (Running()) {
    StopAndWait();
    // Takes the outcome and drops it, leaving m_run empty. The timer is stopped next, since a
    // later tick would have Poll wait on an empty future.
    m_run.get();
    m_poll->stop();
    ShowRunning(false);
  }
  CDialog::OnCancel();
}

void CUncertaintyDlg::Poll() {
  m_progress->setValue(static_cast<int>(m_done.load()));
  // A wait of zero seconds only asks whether the run is over, so the window stays responsive.
  if (m_run.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  // Stopped before get() empties the future and before a message box can let further ticks in.
  m_poll->stop();
  const calc::UncertaintyOutcome outcome = m_run.get();
  ShowRunning(false);
  if (outcome.cancelled) {
    SetDlgItemText(IDC_UNC_SUMMARY, "计算已取消，没有结果。");
    return;
  }
  if (!outcome.results) {
    // Removes the running notice that ShowRunning put there.
    SetDlgItemText(IDC_UNC_SUMMARY, "");
    AfxMessageBox(outcome.error, MB_ICONWARNING);
    return;
  }
  // The last count reported may fall short of the total, so the bar is filled here.
  m_progress->setValue(m_progress->maximum());
  m_results = outcome.results;
  ShowResults();
}

// When a run ends the summary is left as it is, for the caller to replace.
void CUncertaintyDlg::ShowRunning(bool running) {
  EnableDlgItem(IDC_UNC_COMPUTE, !running);
  EnableDlgItem(IDC_UNC_STOP, running);
  if (running) SetDlgItemText(IDC_UNC_SUMMARY, "正在计算……");
}

void CUncertaintyDlg::ClearResults() {
  m_results.reset();
  // Removes the cells but keeps the headings and the number of rows.
  m_table->clearContents();
  ShowChart(*m_histogram, std::make_unique<QChart>());
  SetDlgItemText(IDC_UNC_SUMMARY, "");
}

void CUncertaintyDlg::ShowResults() {
  const calc::UncertaintyResults& results = *m_results;
  // One index serves the results, the stated quantities and their names, so the three must keep
  // the same order.
  for (std::size_t q = 0; q < calc::kUncertainCount; ++q) {
    const calc::StatedQuantity& quantity = calc::kStatedQuantities[q];
    const std::string& shown = m_runTexts.*quantity.text;
    const calc::StatedUncertainty stated = calc::StateUncertainty(results.results[q], shown);
    const std::string unit = quantity.unit;
    const int row = static_cast<int>(q);
    m_table->setItem(row, 0, Cell(calc::kUncertainQuantities[q].name));
    m_table->setItem(row, 1, Cell(shown));
    m_table->setItem(row, 2, Cell(calc::StandardText(stated, unit)));
    m_table->setItem(row, 3, Cell(calc::ExpandedText(stated, unit)));
    m_table->setItem(row, 4, Cell(calc::IntervalText(stated, unit)));
  }
  m_table->resizeColumnsToContents();
  ShowChart(*m_histogram, HistogramChart(results));
  SetDlgItemText(IDC_UNC_SUMMARY, "结构组合 " + calc::CombinationText(results) + "。\n" + calc::RunText(results) + "。");
}
