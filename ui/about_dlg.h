// The About box, template 100.
#pragma once

#include "framework/cdialog.h"

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr) : CDialog(100, parent) {}
};
