// The user guide, the README's 使用说明, in a window of its own that stays
// open beside the calculator while the user works.
#pragma once

#include <QDialog>

class QTextBrowser;

class CUserGuideDlg : public QDialog {
 public:
  explicit CUserGuideDlg(QWidget* parent = nullptr);
  QTextBrowser* Browser() const { return m_browser; }

 private:
  QTextBrowser* m_browser;
};
