#include "ui/sample_details_dlg.h"

#include <utility>

#include "framework/message_box.h"
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

// Each field and the detail it holds, in the window's order.
struct DetailFieldRow {
  int id;
  std::string calc::SampleDetails::*text;
  calc::DetailField field;
};
constexpr DetailFieldRow kRows[] = {
    {IDC_DETAILS_NAME, &calc::SampleDetails::name, calc::DetailField::None},
    {IDC_DETAILS_TOP_DEPTH, &calc::SampleDetails::topDepth, calc::DetailField::TopDepth},
    {IDC_DETAILS_BOTTOM_DEPTH, &calc::SampleDetails::bottomDepth, calc::DetailField::BottomDepth},
    {IDC_DETAILS_SAMPLING_DATE, &calc::SampleDetails::samplingDate, calc::DetailField::SamplingDate},
    {IDC_DETAILS_OPERATOR, &calc::SampleDetails::operatorName, calc::DetailField::None},
    {IDC_DETAILS_REMARK, &calc::SampleDetails::remark, calc::DetailField::None},
};

}  // namespace

CSampleDetailsDlg::CSampleDetailsDlg(const calc::SampleDetails& details, std::string today, QWidget* parent)
    : CDialog(IDD_SAMPLE_DETAILS, ProgramResources(), parent), m_details(details), m_today(std::move(today)) {}

int CSampleDetailsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  calc::SampleDetails shown = m_details;
  if (shown.samplingDate.empty()) shown.samplingDate = m_today;
  for (const DetailFieldRow& row : kRows) SetDlgItemText(row.id, shown.*row.text);
  return 1;
}

void CSampleDetailsDlg::OnOK() {
  calc::SampleDetails typed;
  for (const DetailFieldRow& row : kRows) typed.*row.text = GetDlgItemText(row.id, kWholeText);
  const calc::CheckedDetails checked = calc::CheckSampleDetails(typed);
  if (!checked.details) {
    AfxMessageBox(checked.fault, MB_ICONWARNING);
    for (const DetailFieldRow& row : kRows) {
      if (row.field == checked.field) GotoDlgCtrl(row.id);
    }
    return;
  }
  m_details = *checked.details;
  CDialog::OnOK();
}
