#include "framework/cwinapp.h"

#include <QApplication>
#include <QFont>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/fonts.h"

namespace {
CWinApp* g_app = nullptr;

constexpr char kNoDisplay[] =
    "quorvel: 没有可用的图形显示，无法打开窗口 / no display to open the window on "
    "(DISPLAY is not set or cannot be reached)\n";

// Whether Qt has somewhere to open windows: an X or Wayland display, or a
// platform named outright (the tests name offscreen).
bool HasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// While Qt starts, its messages wait: a display that is named but cannot be
// reached makes Qt give up with a fatal message and an abort telling the
// user to reinstall, which becomes the one plain line instead.
std::vector<std::string> g_startMessages;

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs(kNoDisplay, stderr);
    std::fflush(stderr);
    std::_Exit(kExitNoDisplay);
  }
  g_startMessages.push_back(qFormatLogMessage(type, context, message).toStdString());
}

void ReleaseStartMessages(QtMessageHandler previous) {
  qInstallMessageHandler(previous);
  for (const std::string& message : g_startMessages) std::fprintf(stderr, "%s\n", message.c_str());
  g_startMessages.clear();
}

}  // namespace

CWinApp::CWinApp() { g_app = this; }
CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

int AfxWinMain(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fputs(kNoDisplay, stderr);
    return kExitNoDisplay;
  }
  const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
  QApplication application(argc, argv);
  ReleaseStartMessages(previous);
  // No display name: Qt would add it to every caption, and a window's caption
  // is exactly its template's.
  QApplication::setApplicationName(QStringLiteral("quorvel"));
  InstallFontSubstitutes();
  // Message boxes and menus speak Chinese; give them a face that has it.
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
  if (g_app == nullptr) return 1;
  return g_app->InitInstance();
}
