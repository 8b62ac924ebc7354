// The About box, template 100.
#pragma once

#include "framework/cdialog.h"
#include "res/resource_ids.h"
#include "res/resources.h"

// Adds no state or handlers; the template and CDialog supply all its behaviour.
class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr) : CDialog(IDD_ABOUTBOX, ProgramResources(), parent) {}
};
