// Times the 理论曲线 window and the report beside their floors, in one
// process on the offscreen platform with a desktop's screen, unless
// QT_QPA_PLATFORM says otherwise:
//
//   quorvel_bench_charts windows [rounds]   理论曲线 beside 重力水, open to drawn
//   quorvel_bench_charts report [rounds]    a report page's CPU beside a text-only page
//   quorvel_bench_charts reports [samples] [rounds]
//                                           quorvel --batch --reports, one core
//                                           beside every core the bench may use
//   quorvel_bench_charts once curves|water|report|report-alone|floor
//                                           one warmed-up opening (to drawn) or
//                                           page, counted under valgrind
//                                           --tool=callgrind --collect-atstart=no
//
// Each window is opened as its button's handler opens it, from the texts a
// full chain leaves in the main window (理论曲线 with what it keeps between
// openings, the first opening building it); "drawn" is when the event loop comes
// back from the first paint of any of the window's widgets, the whole window
// being painted in that one pass. The pairs are interleaved and alternate
// their order; the first pair warms the caches and is not counted. The
// floor page is the report's own QPdfWriter set-up with the report's texts
// only, in the same fonts. Prints tables; asserts nothing.
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QUORVEL_COUNT_FROM_HERE CALLGRIND_TOGGLE_COLLECT
#define QUORVEL_COUNT_TO_HERE CALLGRIND_TOGGLE_COLLECT
#else
#define QUORVEL_COUNT_FROM_HERE
#define QUORVEL_COUNT_TO_HERE
#endif

#include "bench/bench_samples.h"
#include "bench/bench_stats.h"
#include "framework/fonts.h"
#include "res/resource_ids.h"
#include "tests/support/scratch_dir.h"
#include "tests/ui/readme_sample.h"
#include "ui/pore_water_dlg.h"
#include "ui/sample_report.h"
#include "ui/theory_charts.h"
#include "ui/theory_curves_dlg.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "quorvel_bench_charts: %s\n", why.c_str());
  std::exit(1);
}

void PrintHeader() {
  std::printf("| %-44s | %9s | %9s | %9s |\n", "", "min", "median", "max");
  std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(11, '-').c_str(),
              std::string(11, '-').c_str(), std::string(11, '-').c_str());
}

// Columns on a terminal: a Chinese character takes two, a UTF-8
// continuation byte none.
std::string Padded(const std::string& text, std::size_t columns) {
  std::size_t used = 0;
  for (unsigned char c : text) used += (c & 0xC0) == 0x80 ? 0 : c >= 0xE0 ? 2 : 1;
  return text + std::string(columns > used ? columns - used : 0, ' ');
}

void PrintRow(const char* what, const std::vector<double>& values) {
  std::printf("| %s | %9.3f | %9.3f | %9.3f |\n", Padded(what, 44).c_str(),
              *std::min_element(values.begin(), values.end()), Median(values),
              *std::max_element(values.begin(), values.end()));
}

std::vector<double> Ratios(const std::vector<double>& of, const std::vector<double>& to) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < of.size(); ++i) ratios.push_back(of[i] / to[i]);
  return ratios;
}

// ---- the windows ----

enum class Window { Curves, Water };

// Ends the window's modal run once the event loop is back from its first
// paint, and notes when.
class FirstPaintWatch : public QObject {
 public:
  // counted: callgrind counts from the handler's start to this window drawn.
  FirstPaintWatch(CDialog& window, bool counted) : m_window(window), m_counted(counted) {
    qApp->installEventFilter(this);
  }
  ~FirstPaintWatch() override { qApp->removeEventFilter(this); }
  Clock::time_point Drawn() const { return m_drawn; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_seen && object->isWidgetType() &&
        static_cast<QWidget*>(object)->window() == &m_window) {
      m_seen = true;
      QTimer::singleShot(0, &m_window, [this] {
        m_drawn = Clock::now();
        if (m_counted) QUORVEL_COUNT_TO_HERE;
        m_window.EndDialog(IDCANCEL);
      });
    }
    return false;
  }

 private:
  CDialog& m_window;
  bool m_counted;
  bool m_seen = false;
  Clock::time_point m_drawn;
};

// What 理论曲线 keeps between openings, held as the main window holds it.
TheoryCurvesKeep* theoryCurvesKept = nullptr;

// A window opened and drawn, and how long that took from the handler's
// start. The window is closed but not yet destroyed: its destruction comes
// after what is measured.
struct Opened {
  double ms = 0;
  std::unique_ptr<CDialog> window;
};

// prepare: what the button's handler does to the window before it runs it.
template <class Dialog, class Prepare, class... Arguments>
Opened OpenUntilDrawn(bool counted, Prepare prepare, Arguments&&... arguments) {
  if (counted) QUORVEL_COUNT_FROM_HERE;
  const Clock::time_point clicked = Clock::now();
  auto window = std::make_unique<Dialog>(std::forward<Arguments>(arguments)...);
  prepare(*window);
  FirstPaintWatch watch(*window, counted);
  window->DoModal();
  return {std::chrono::duration<double, std::milli>(watch.Drawn() - clicked).count(), std::move(window)};
}

Opened Open(Window which, bool counted = false) {
  if (which == Window::Curves) {
    return OpenUntilDrawn<CTheoryCurvesDlg>(counted, [](CTheoryCurvesDlg& curves) {
      curves.KeepAcrossOpenings(*theoryCurvesKept);
    }, ReadmeSampleTexts());
  }
  return OpenUntilDrawn<CPoreWaterDlg>(counted, [](CPoreWaterDlg&) {});
}

void BenchWindows(int rounds) {
  std::vector<double> curves, water;
  for (int round = 0; round <= rounds; ++round) {
    const bool curvesFirst = round % 2 == 0;
    const double first = Open(curvesFirst ? Window::Curves : Window::Water).ms;
    const double second = Open(curvesFirst ? Window::Water : Window::Curves).ms;
    if (round == 0) continue;
    curves.push_back(curvesFirst ? first : second);
    water.push_back(curvesFirst ? second : first);
  }
  std::printf("理论曲线 beside 重力水, open to drawn, %d interleaved pairs\n\n", rounds);
  PrintHeader();
  PrintRow("理论曲线 (ms)", curves);
  PrintRow("重力水 (ms)", water);
  PrintRow("ratio 理论曲线 / 重力水", Ratios(curves, water));
}

// ---- a report page ----

double ThreadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

SampleReport Report() {
  SampleReport report;
  report.details.name = "北坡 3 号 (A)";
  report.dateTime = "2026-12-21 01:30";
  report.texts = ReadmeSampleTexts();
  return report;
}

// The report's set-up and texts without its charts: the title, the sample's
// line and the two tables' labels and values, in the report's fonts.
QByteArray TextOnlyPage(const SampleReport& report) {
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  InstallFontSubstitutes();
  QPdfWriter writer(&out);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(14, 14, 14, 14), QPageLayout::Millimeter);
  writer.setResolution(300);
  writer.setTitle(QStringLiteral("土壤物理性质计算报告"));
  writer.setCreator(QStringLiteral("Quorvel"));
  QPainter painter(&writer);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect page(QPoint(0, 0), writer.pageLayout().paintRectPixels(300).size());
  painter.setFont(ChartFont(17, true));
  painter.drawText(page, Qt::AlignHCenter, QStringLiteral("土壤物理性质计算报告"));
  painter.setFont(ChartFont(10));
  const int line = painter.fontMetrics().height();
  painter.drawText(QRect(0, 200, page.width() / 2, line), Qt::AlignLeft,
                   QStringLiteral("样品名称：") + Shown(report.details.name));
  painter.drawText(QRect(page.width() / 2, 200, page.width() / 2, line), Qt::AlignRight,
                   QStringLiteral("日期时间：") + Shown(report.dateTime));
  const calc::SampleTexts& t = report.texts;
  std::vector<std::pair<QString, std::string>> left = {{QStringLiteral("土粒密度（g·cm⁻³）"), t.particleDensity},
                                                       {QStringLiteral("土壤容重（g·cm⁻³）"), t.bulkDensity}};
  for (std::size_t i = 0; i < t.classPercents.size(); ++i) {
    left.push_back({QStringLiteral("机械组成 %1（%）").arg(QString::fromUtf8(calc::kClassLabels[i])),
                    t.classPercents[i]});
  }
  left.push_back({QStringLiteral("机械组成合计（%）"), "100"});
  const std::vector<std::pair<QString, std::string>> right = {
      {QStringLiteral("实测土壤孔隙度 K%"), t.porosity},       {QStringLiteral("单粒百分含量 ε%"), t.epsilon},
      {QStringLiteral("团粒百分含量 δ%"), t.delta},            {QStringLiteral("55式团粒百分含量 β%"), t.beta},
      {QStringLiteral("45式单粒百分含量 γ%"), t.gamma},        {QStringLiteral("团聚系数 A"), t.coefficientA},
      {QStringLiteral("孔隙度最大值 Kmax"), t.kmax},           {QStringLiteral("透水土粒数量 λij%"), t.permeableShare},
      {QStringLiteral("Σ di² λi %（cm²）"), t.compositionSum}, {QStringLiteral("土壤渗透率 u（mm·min⁻¹）"), t.permeability},
  };
  const int column = page.width() / 2;
  for (int side = 0; side < 2; ++side) {
    const auto& rows = side == 0 ? left : right;
    const int x = side * column;
    painter.setFont(ChartFont(11, true));
    painter.drawText(QRect(x, 300, column, 60), Qt::AlignLeft,
                     side == 0 ? QStringLiteral("输入数据") : QStringLiteral("计算结果"));
    painter.setFont(ChartFont(9));
    int y = 380;
    for (const auto& [label, value] : rows) {
      painter.drawText(QRect(x, y, column * 62 / 100, 50), Qt::AlignLeft | Qt::AlignVCenter, label);
      painter.drawText(QRect(x + column * 62 / 100, y, column * 38 / 100, 50), Qt::AlignLeft | Qt::AlignVCenter,
                       Shown(value));
      y += 50;
    }
  }
  painter.end();
  return bytes;
}

double CpuMs(const std::function<void()>& work) {
  const double start = ThreadCpuMs();
  work();
  return ThreadCpuMs() - start;
}

// The batch's reports come from one drawer, and so do 导出报告's after the
// first of a session, from the drawer the main window keeps for 理论曲线;
// that first one is drawn by a drawer of its own.
void BenchReport(int rounds) {
  SampleReportDrawer drawer;
  std::vector<double> batch, alone, floor;
  std::size_t reportBytes = 0, floorBytes = 0;
  const std::function<void()> draws[] = {
      [&] { reportBytes = static_cast<std::size_t>(drawer.Draw(Report()).bytes.size()); },
      [&] { SampleReportPdf(Report()); },
      [&] { floorBytes = static_cast<std::size_t>(TextOnlyPage(Report()).size()); },
  };
  std::vector<double>* times[] = {&batch, &alone, &floor};
  for (int round = 0; round <= rounds; ++round) {
    for (int i = 0; i < 3; ++i) {
      const int which = (round + i) % 3;  // each first in turn
      const double ms = CpuMs(draws[which]);
      if (round > 0) times[which]->push_back(ms);
    }
  }
  std::printf("a report page beside a text-only page, CPU of this thread, %d interleaved rounds\n", rounds);
  std::printf("(%zu bytes of report, %zu of text-only page)\n\n", reportBytes, floorBytes);
  PrintHeader();
  PrintRow("report page, the batch's drawer (ms)", batch);
  PrintRow("report page, a drawer of its own (ms)", alone);
  PrintRow("text-only page (ms)", floor);
  PrintRow("ratio batch's report / text-only", Ratios(batch, floor));
  PrintRow("ratio report of its own / text-only", Ratios(alone, floor));
}

// ---- the batch's reports ----

// Wall milliseconds of one whole batch with reports, on the first `cores`
// of the cores this bench may use.
double RunReports(const fs::path& dir, const fs::path& samples, const std::vector<int>& cores) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string reports = (dir / "reports").string();
  const std::string results = (dir / "results.csv").string();
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cores) CPU_SET(cpu, &set);
    if (::sched_setaffinity(0, sizeof set, &set) != 0) ::_exit(125);
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    ::execl(QUORVEL_PATH, QUORVEL_PATH, "--batch", samples.c_str(), "-o", results.c_str(), "--reports",
            reports.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) Die("wait failed");
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Die("quorvel --batch --reports ended with status " + std::to_string(WEXITSTATUS(status)));
  }
  return wall;
}

void BenchReports(std::size_t count, int rounds) {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) Die("sched_getaffinity failed");
  std::vector<int> every;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) every.push_back(cpu);
  }
  const std::vector<int> one = {every.front()};
  const ScratchDir rootDir("quorvel-bench-reports");
  const fs::path samples = rootDir.Path() / "samples.csv";
  std::ofstream(samples, std::ios::binary) << SamplesCsv(count);
  std::vector<double> oneCore, everyCore;
  for (int round = 0; round <= rounds; ++round) {
    const bool oneFirst = round % 2 == 0;
    const double first = RunReports(rootDir.Path() / "run", samples, oneFirst ? one : every);
    const double second = RunReports(rootDir.Path() / "run", samples, oneFirst ? every : one);
    if (round == 0) continue;
    oneCore.push_back(oneFirst ? first : second);
    everyCore.push_back(oneFirst ? second : first);
  }
  std::printf("quorvel --batch --reports, %zu samples, wall time, %d interleaved pairs, %zu cores\n\n", count,
              rounds, every.size());
  PrintHeader();
  PrintRow("one core (ms)", oneCore);
  PrintRow("every core (ms)", everyCore);
  PrintRow("ratio every core / one core", Ratios(everyCore, oneCore));
}

// ---- one measured run, for callgrind ----

void CountOnce(const std::string& what) {
  if (what == "curves" || what == "water") {
    Open(what == "curves" ? Window::Curves : Window::Water, true);
    return;
  }
  SampleReportDrawer drawer;
  drawer.Draw(Report());  // as the batch's second report and after
  QUORVEL_COUNT_FROM_HERE;
  if (what == "report") {
    drawer.Draw(Report());
  } else if (what == "report-alone") {
    SampleReportPdf(Report());
  } else {
    TextOnlyPage(Report());
  }
  QUORVEL_COUNT_TO_HERE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "reports") {
    const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (count == 0 || rounds <= 0) Die("usage: quorvel_bench_charts reports [samples] [rounds]");
    BenchReports(count, rounds);
    return 0;
  }
  // A desktop's screen, as the window tests have, unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVEL_OFFSCREEN_SCREEN);
  }
  QApplication application(argc, argv);
  InstallFontSubstitutes();
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
  TheoryCurvesKeep kept;  // goes before the application, as the main window does
  theoryCurvesKept = &kept;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  if (mode == "windows" && rounds > 0) {
    BenchWindows(rounds);
  } else if (mode == "report" && rounds > 0) {
    BenchReport(rounds);
  } else if (mode == "once" && argc > 2) {
    const std::string what = argv[2];
    Open(Window::Curves);  // warms both windows and both pages up
    Open(Window::Water);
    SampleReportPdf(Report());
    TextOnlyPage(Report());
    CountOnce(what);
  } else {
    Die("usage: quorvel_bench_charts windows|report [rounds] | reports [samples] [rounds] | "
        "once curves|water|report|report-alone|floor");
  }
  return 0;
}
