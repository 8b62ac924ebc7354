#include "app/calculator_app.h"

#include "ui/main_calc_dlg.h"

// The one application object, created before start-up.
CCalculatorApp theApp;

int CCalculatorApp::InitInstance() {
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
