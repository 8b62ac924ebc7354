// Times Quorvel's start-up: from the moment the process is started to the
// moment its main window is on the screen with its first frame drawn, for
// the real program in an empty directory (it creates both workbooks there)
// and in a directory whose two workbooks are nearly full, side by side with
// a minimal Qt dialog of the same size and font (quorvel_bench_startup_dialog,
// built from this file with QUORVEL_BENCH_DIALOG).
//
//   quorvel_bench_startup [rounds] [rows] [program]
//
// program: another build of quorvel to time in place of this tree's, so
// that two builds are measured by the same benchmark.
//
// How "shown" is seen, without any hook in the program: the benchmark runs
// its own Xvfb (no window manager, black root) and listens on the root
// window for MapNotify of a top-level window whose _NET_WM_PID is the
// child's pid; that is "mapped". From then on it reads back eight pixel rows
// of the window until one pixel is no longer the black the window shows
// before the program's first paint reaches the server; that is "drawn", the
// figure the ratio is taken of. The child is then ended with SIGTERM. Every
// run starts a new process in a new directory; the full workbooks are copied
// in before the clock starts. One warm-up run of each case is not counted.
#ifdef QUORVEL_BENCH_DIALOG

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <cstdlib>

// The minimal dialog: the program's application font and face substitutes,
// its main window's caption, template font and size (given in pixels as
// the two arguments), one label and one button, run modally.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QFont::insertSubstitutions(QStringLiteral("宋体"),
                             {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                              QStringLiteral("WenQuanYi Micro Hei")});
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
  const int width = argc > 2 ? std::atoi(argv[1]) : 1046;
  const int height = argc > 2 ? std::atoi(argv[2]) : 623;
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("欢迎使用土壤物理性质计算程序"));
  QFont font(QStringLiteral("宋体"));
  font.setPointSize(11);
  dialog.setFont(font);
  dialog.setFixedSize(width, height);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("计算实测土壤孔隙度K%"), &dialog));
  auto* quit = new QPushButton(QStringLiteral("退出程序"), &dialog);
  quit->setDefault(true);
  QObject::connect(quit, &QPushButton::clicked, &dialog, &QDialog::accept);
  layout->addWidget(quit);
  return dialog.exec();
}

#else  // the benchmark

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_stats.h"
#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Ended on the way out, also when the benchmark gives up.
pid_t g_xvfb = -1;
pid_t g_child = -1;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "quorvel_bench_startup: %s\n", why.c_str());
  if (g_child > 0) ::kill(g_child, SIGTERM);
  if (g_xvfb > 0) ::kill(g_xvfb, SIGTERM);
  std::exit(1);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Starts a program with the given working directory and stderr file;
// stdout goes nowhere. Returns its pid.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& log) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) ::dup2(out, 1);
    if (err >= 0) ::dup2(err, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Our own X server, so that nothing else draws or decorates.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) Die("pipe failed");
    m_pid = ::fork();
    if (m_pid < 0) Die("fork failed");
    if (m_pid == 0) {
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      const std::string fd = std::to_string(fds[1]);
      // -noreset: each round's program would otherwise meet a server still
      // resetting after the last one left, which refuses it.
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
               "tcp", "-br", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    g_xvfb = m_pid;
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) Die("Xvfb did not start (is the package xvfb installed?)");
    m_display = ":" + number;
  }
  ~Xvfb() {
    Stop(m_pid);
    g_xvfb = -1;
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& Display() const { return m_display; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

struct Sighting {
  double mappedMs = 0;
  double drawnMs = 0;
  int width = 0;
  int height = 0;
};

// Watches the root window of one X server for the windows programs map.
class WindowWatch {
 public:
  explicit WindowWatch(const std::string& display) {
    m_connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(m_connection)) Die("cannot connect to " + display);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    if (atom == nullptr) Die("no _NET_WM_PID atom");
    m_pidAtom = atom->atom;
    std::free(atom);
    xcb_flush(m_connection);
  }
  ~WindowWatch() { xcb_disconnect(m_connection); }
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // Waits for the process's top-level window to be mapped and then drawn.
  Sighting WaitShown(pid_t pid, Clock::time_point start) {
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    xcb_window_t window = 0;
    Sighting seen;
    while (window == 0) {
      xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
      if (event == nullptr) {
        if (xcb_connection_has_error(m_connection)) Die("lost the X server");
        if (Clock::now() > deadline) Die("no window within 30 s");
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) Die("the program ended before its window showed");
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&fd, 1, 20);
        continue;
      }
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (!map->override_redirect && WindowPid(map->window) == pid) {
          seen.mappedMs = Ms(Clock::now() - start);
          window = map->window;
        }
      }
      std::free(event);
    }
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    if (geometry == nullptr) Die("the window went away");
    seen.width = geometry->width;
    seen.height = geometry->height;
    std::free(geometry);
    while (!Drawn(window, seen.width, seen.height)) {
      if (Clock::now() > deadline) Die("the window was never drawn");
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    seen.drawnMs = Ms(Clock::now() - start);
    return seen;
  }

 private:
  std::optional<pid_t> WindowPid(xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<pid_t> pid;
    if (reply != nullptr && xcb_get_property_value_length(reply) == 4) {
      pid = static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)));
    }
    std::free(reply);
    return pid;
  }

  // True when one of eight rows across the window holds a pixel that is not
  // black. Before its first paint reaches the server the window shows the
  // black root beneath it (Qt maps its windows without a background).
  bool Drawn(xcb_window_t window, int width, int height) {
    xcb_get_image_cookie_t cookies[8];
    for (int i = 0; i < 8; ++i) {
      const int y = height * (2 * i + 1) / 16;
      cookies[i] = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                 static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), 1,
                                 ~0u);
    }
    bool drawn = false;
    for (xcb_get_image_cookie_t cookie : cookies) {
      xcb_get_image_reply_t* image = xcb_get_image_reply(m_connection, cookie, nullptr);
      if (image == nullptr) Die("cannot read the window's pixels");
      const std::uint8_t* data = xcb_get_image_data(image);
      const int length = xcb_get_image_data_length(image);
      // 24-bit depth: four bytes a pixel, the fourth unused.
      for (int p = 0; p + 3 < length && !drawn; p += 4) {
        drawn = (data[p] | data[p + 1] | data[p + 2]) != 0;
      }
      std::free(image);
    }
    return drawn;
  }

  xcb_connection_t* m_connection = nullptr;
  xcb_window_t m_root = 0;
  xcb_atom_t m_pidAtom = 0;
};

// Writes both workbooks into dir through the store, the way the program
// does: the table, then rows, one connection per workbook.
void FillWorkbooks(const fs::path& dir, int rows) {
  const fs::path experiment = dir / kExperimentWorkbook;
  const fs::path grid = dir / kGridWorkbook;
  WorkbookStore store;
  if (!store.Open(experiment.string())) Die("cannot open " + experiment.string());
  store.Execute(ExperimentTableStatement());
  for (int i = 0; i < rows; ++i) {
    const double x = static_cast<double>(i % 1000);
    store.Execute(ExperimentRowStatement("第" + std::to_string(i % 1000 + 1) + "次计算", 45.0 + x * 0.01,
                                         0.5 + x * 0.0001, 76.0 + x * 0.01, 0.0001 + x * 1e-7,
                                         7.0 + x * 0.001));
  }
  store.Close();
  if (!store.Open(grid.string())) Die("cannot open " + grid.string());
  store.Execute(GridTableStatement());
  for (int i = 0; i < rows; ++i) {
    GridRowValues values{};
    for (int j = 0; j < kGridColumnCount; ++j) {
      values[static_cast<std::size_t>(j)] = 21.46 + static_cast<double>(i % 50) * 0.6 + j * 0.224812;
    }
    AppendGridRow(store, values);
  }
  store.Close();
}

struct Case {
  std::string name;
  std::vector<std::string> argv;  // the dialog's size is filled in later
  const fs::path* workbooks;      // copied in before the clock starts, or null
  bool workbooksCreated;          // the program makes both workbooks at start
  std::vector<Sighting> runs;
};

Sighting RunOnce(WindowWatch& watch, const Case& c, const fs::path& scratch) {
  const ScratchDir run("run", scratch);
  const fs::path& dir = run.Path();
  if (c.workbooks != nullptr) {
    fs::copy_file(*c.workbooks / kExperimentWorkbook, dir / kExperimentWorkbook);
    fs::copy_file(*c.workbooks / kGridWorkbook, dir / kGridWorkbook);
  }
  const fs::path log = scratch / "child.log";
  const Clock::time_point start = Clock::now();
  const pid_t pid = Spawn(c.argv, dir, log);
  g_child = pid;
  const Sighting seen = watch.WaitShown(pid, start);
  Stop(pid);
  g_child = -1;
  if (c.workbooksCreated &&
      (!fs::exists(dir / kExperimentWorkbook) || !fs::exists(dir / kGridWorkbook))) {
    Die(c.name + ": the workbooks were not created by the time the window showed");
  }
  return seen;
}

// The two table creations of the program's start-up, timed in this
// process: what the full workbooks add is their reading.
double TableCreationMs(const fs::path& scratch, const fs::path* workbooks, int rounds) {
  std::vector<double> times;
  const fs::path here = fs::current_path();
  for (int r = 0; r < rounds; ++r) {
    const ScratchDir tables("tables", scratch);
    const fs::path& dir = tables.Path();
    if (workbooks != nullptr) {
      fs::copy_file(*workbooks / kExperimentWorkbook, dir / kExperimentWorkbook);
      fs::copy_file(*workbooks / kGridWorkbook, dir / kGridWorkbook);
    }
    fs::current_path(dir);
    const Clock::time_point start = Clock::now();
    WorkbookStore::RunStatement(kExperimentWorkbook, ExperimentTableStatement());
    WorkbookStore::RunStatement(kGridWorkbook, GridTableStatement());
    times.push_back(Ms(Clock::now() - start));
    fs::current_path(here);
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int rows = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, 65000) : 60000;
  const std::string program = argc > 3 ? fs::absolute(argv[3]).string() : std::string(QUORVEL_PATH);

  const ScratchDir scratchDir("quorvel-bench-startup");
  const fs::path& scratch = scratchDir.Path();
  const fs::path full = scratch / "full";
  fs::create_directory(full);
  const Clock::time_point fillStart = Clock::now();
  FillWorkbooks(full, rows);
  const double fillMs = Ms(Clock::now() - fillStart);

  Xvfb server;
  ::setenv("DISPLAY", server.Display().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  WindowWatch watch(server.Display());

  std::vector<Case> cases = {
      {"minimal Qt dialog", {QUORVEL_BENCH_DIALOG_PATH}, nullptr, false, {}},
      {"quorvel, empty directory", {program}, nullptr, true, {}},
      {"quorvel, full workbooks", {program}, &full, true, {}},
  };
  // The warm-up runs; the first also tells the main window's size.
  const Sighting first = RunOnce(watch, cases[1], scratch);
  cases[0].argv.push_back(std::to_string(first.width));
  cases[0].argv.push_back(std::to_string(first.height));
  RunOnce(watch, cases[0], scratch);
  RunOnce(watch, cases[2], scratch);
  // The cases take turns, so that a slow stretch of the machine falls on all.
  for (int r = 0; r < rounds; ++r) {
    for (Case& c : cases) c.runs.push_back(RunOnce(watch, c, scratch));
  }

  std::printf("Start-up to the main window shown (Xvfb, no window manager), %d runs each, ms\n",
              rounds);
  std::printf("program: %s\n", program.c_str());
  std::printf("full workbooks: %d rows in %s and %d in %s (%ju and %ju bytes), written in %.0f ms\n\n",
              rows, kExperimentWorkbook, rows, kGridWorkbook,
              static_cast<std::uintmax_t>(fs::file_size(full / kExperimentWorkbook)),
              static_cast<std::uintmax_t>(fs::file_size(full / kGridWorkbook)), fillMs);
  std::printf("%-26s %10s %9s %9s %9s %9s   %s\n", "case", "size", "mapped", "drawn", "min", "max",
              "ratio min / median / max");
  const std::vector<Sighting>& floorRuns = cases[0].runs;
  for (const Case& c : cases) {
    std::vector<double> mapped, drawn, ratios;
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
      mapped.push_back(c.runs[r].mappedMs);
      drawn.push_back(c.runs[r].drawnMs);
      // Each round's run over the dialog's run of the same round: the pair
      // ran side by side, so a slow stretch of the machine falls on both.
      ratios.push_back(c.runs[r].drawnMs / floorRuns[r].drawnMs);
    }
    const std::string size =
        std::to_string(c.runs.front().width) + "x" + std::to_string(c.runs.front().height);
    std::printf("%-26s %10s %9.1f %9.1f %9.1f %9.1f   %.2f / %.2f / %.2f\n", c.name.c_str(), size.c_str(),
                Median(mapped), Median(drawn), *std::min_element(drawn.begin(), drawn.end()),
                *std::max_element(drawn.begin(), drawn.end()), *std::min_element(ratios.begin(), ratios.end()),
                Median(ratios), *std::max_element(ratios.begin(), ratios.end()));
  }
  std::printf(
      "\nmapped, drawn: medians; min, max: of drawn; ratio: drawn over the dialog's drawn in the same\n"
      "round, its min, median and max over the rounds\n");

  const double emptyTables = TableCreationMs(scratch, nullptr, rounds);
  const double fullTables = TableCreationMs(scratch, &full, rounds);
  std::printf("\nThe start-up's two table creations alone, in this process (median ms):\n");
  std::printf("%-26s %9.1f\n%-26s %9.1f\n", "empty directory", emptyTables, "full workbooks",
              fullTables);
  return 0;
}

#endif
