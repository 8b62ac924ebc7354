#include "app/calculator_app.h"

#include <QCoreApplication>
#include <future>

#include "app/qt_chinese_texts.h"
#include "ui/main_calc_dlg.h"

// The one application object, created before start-up.
CCalculatorApp theApp;

int CCalculatorApp::InitInstance() {
  // Making the workbooks waits mostly on the disk, building the window on
  // the processor: the one goes on while the other is done.
  std::future<void> tables = std::async(std::launch::async, &CMainCalcDlg::CreateTables);
  InstallQtChineseTexts(*QCoreApplication::instance());
  AfxEnableControlContainer();
  Enable3dControls();
  CMainCalcDlg dialog(std::move(tables));
  m_pMainWnd = &dialog;
  AfxSetMainWnd(&dialog);
  dialog.DoModal();
  m_pMainWnd = nullptr;
  // The process ends when the main window closes.
  return 0;
}
