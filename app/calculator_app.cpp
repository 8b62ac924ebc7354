#include "app/calculator_app.h"

#include <QCoreApplication>

#include "app/qt_chinese_texts.h"
#include "ui/main_calc_dlg.h"

// The one application object, created before start-up.
CCalculatorApp theApp;

int CCalculatorApp::InitInstance() {
  InstallQtChineseTexts(*QCoreApplication::instance());
  AfxEnableControlContainer();
  Enable3dControls();
  CMainCalcDlg dialog;
  m_pMainWnd = &dialog;
  AfxSetMainWnd(&dialog);
  dialog.DoModal();
  m_pMainWnd = nullptr;
  // The process ends when the main window closes.
  return 0;
}
