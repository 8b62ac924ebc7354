// A main window opened as at start-up, in a working directory of its own,
// with its message boxes answered: the common ground of the window tests.
#pragma once

#include <memory>

#include "tests/ui/ui_test_support.h"
#include "ui/main_calc_dlg.h"
#include "ui/shared_composition.h"

namespace uitest {

class MainWindowSession {
 public:
  MainWindowSession() {
    SharedComposition = {};
    m_dialog = std::make_unique<CMainCalcDlg>();
    AfxSetMainWnd(m_dialog.get());
  }
  ~MainWindowSession() { AfxSetMainWnd(nullptr); }
  MainWindowSession(const MainWindowSession&) = delete;
  MainWindowSession& operator=(const MainWindowSession&) = delete;

  bool Show() { return ShowActive(*m_dialog); }
  CMainCalcDlg& Dialog() { return *m_dialog; }
  MessageLog& Log() { return m_log; }
  WorkingDirectory& Dir() { return m_dir; }

 private:
  // Declared in this order so that the window goes before its directory.
  WorkingDirectory m_dir;
  MessageLog m_log;
  std::unique_ptr<CMainCalcDlg> m_dialog;
};

}  // namespace uitest
