// The 样品信息 window, template 190: the details of the sample the results
// belong to. 确定 keeps them only when every field is right; a fault is
// named in a box and its field takes the focus, the other fields as typed.
#pragma once

#include "calc/sample_details.h"
#include "framework/cdialog.h"

class CSampleDetailsDlg : public CDialog {
 public:
  // Opens on `details`; a sampling date not given yet shows `today`
  // (yyyy-mm-dd).
  CSampleDetailsDlg(const calc::SampleDetails& details, std::string today, QWidget* parent = nullptr);

  // What 确定 accepted; the details it opened on until then.
  const calc::SampleDetails& Details() const { return m_details; }

 protected:
  int OnInitDialog() override;
  void OnOK() override;

 private:
  calc::SampleDetails m_details;
  std::string m_today;
};
