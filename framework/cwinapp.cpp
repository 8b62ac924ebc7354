#include "framework/cwinapp.h"

#include <QApplication>
#include <QFont>

#include "framework/fonts.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }
CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

int AfxWinMain(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quorvel"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
  InstallFontSubstitutes();
  // Message boxes and menus speak Chinese; give them a face that has it.
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
  if (g_app == nullptr) return 1;
  return g_app->InitInstance();
}
