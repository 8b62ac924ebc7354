// The application object: one static instance whose InitInstance runs the
// program.
#pragma once

class CDialog;

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The start-up of the program; its result is the process's exit status.
  virtual int InitInstance() = 0;

  CDialog* m_pMainWnd = nullptr;

 protected:
  // Kept for the shape of start-up; the look of controls is Qt's.
  void AfxEnableControlContainer() {}
  void Enable3dControls() {}
};

CWinApp* AfxGetApp();

// The exit status of a start without a display to open windows on.
constexpr int kExitNoDisplay = 1;

// Process entry: sets up Qt and runs the one application object; without a
// display it says so in one line and returns kExitNoDisplay.
int AfxWinMain(int argc, char** argv);
