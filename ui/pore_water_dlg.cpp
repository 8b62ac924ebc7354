#include "ui/pore_water_dlg.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "calc/field_text.h"
#include "calc/pore_water.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/shared_composition.h"

namespace {

constexpr int kNoField = 0;

struct CalcRow {
  int buttonId;
  calc::PoreRowOperation operation;
  int firstId;
  int secondId;
  int resultId;
  int nextFirstId;  // the next row's first operand, kNoField for a water row
};

constexpr std::array<CalcRow, 8> kCalcRows = {{
    {IDC_CALC_AIR_PERCENT, &calc::PoreSharePercentage,
     IDC_AIR_PERCENT_SHARE, IDC_AIR_PERCENT_LAMBDA_IJ, IDC_AIR_PERCENT, IDC_GRAVITY_WATER_PERCENT},
    {IDC_CALC_GRAVITY_WATER, &calc::PoreWaterAmount,
     IDC_GRAVITY_WATER_CAPACITY, IDC_GRAVITY_WATER_PERCENT, IDC_GRAVITY_WATER, kNoField},
    {IDC_CALC_CAPILLARY_SHARE, &calc::PoreShareSum,
     IDC_CAPILLARY_SHARE_COARSER_CLASS, IDC_CAPILLARY_SHARE_FINER_CLASS, IDC_CAPILLARY_SHARE,
     IDC_CAPILLARY_PERCENT_SHARE},
    {IDC_CALC_CAPILLARY_PERCENT, &calc::PoreSharePercentage,
     IDC_CAPILLARY_PERCENT_SHARE, IDC_CAPILLARY_PERCENT_LAMBDA_IJ, IDC_CAPILLARY_PERCENT,
     IDC_CAPILLARY_WATER_PERCENT},
    {IDC_CALC_CAPILLARY_WATER, &calc::PoreWaterAmount,
     IDC_CAPILLARY_WATER_CAPACITY, IDC_CAPILLARY_WATER_PERCENT, IDC_CAPILLARY_WATER, kNoField},
    {IDC_CALC_INEFFECTIVE_SHARE, &calc::PoreShareSum,
     IDC_INEFFECTIVE_SHARE_COARSER_CLASS, IDC_INEFFECTIVE_SHARE_FINER_CLASS, IDC_INEFFECTIVE_SHARE,
     IDC_INEFFECTIVE_PERCENT_SHARE},
    {IDC_CALC_INEFFECTIVE_PERCENT, &calc::PoreSharePercentage,
     IDC_INEFFECTIVE_PERCENT_SHARE, IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ, IDC_INEFFECTIVE_PERCENT,
     IDC_INEFFECTIVE_WATER_PERCENT},
    {IDC_CALC_INEFFECTIVE_WATER, &calc::PoreWaterAmount,
     IDC_INEFFECTIVE_WATER_CAPACITY, IDC_INEFFECTIVE_WATER_PERCENT, IDC_INEFFECTIVE_WATER, kNoField},
}};

struct ClearButton {
  int buttonId;
  std::vector<int> fields;  // emptied in this order
};

const std::array<ClearButton, 9> kClearButtons = {{
    {IDC_CLEAR_AIR_SHARE, {IDC_AIR_SHARE}},
    {IDC_CLEAR_AIR_PERCENT, {IDC_AIR_PERCENT_SHARE, IDC_AIR_PERCENT_LAMBDA_IJ, IDC_AIR_PERCENT}},
    {IDC_CLEAR_GRAVITY_WATER, {IDC_GRAVITY_WATER_CAPACITY, IDC_GRAVITY_WATER_PERCENT, IDC_GRAVITY_WATER}},
    {IDC_CLEAR_CAPILLARY_SHARE,
     {IDC_CAPILLARY_SHARE_COARSER_CLASS, IDC_CAPILLARY_SHARE_FINER_CLASS, IDC_CAPILLARY_SHARE}},
    {IDC_CLEAR_CAPILLARY_PERCENT,
     {IDC_CAPILLARY_PERCENT_SHARE, IDC_CAPILLARY_PERCENT_LAMBDA_IJ, IDC_CAPILLARY_PERCENT}},
    {IDC_CLEAR_CAPILLARY_WATER,
     {IDC_CAPILLARY_WATER_CAPACITY, IDC_CAPILLARY_WATER_PERCENT, IDC_CAPILLARY_WATER}},
    {IDC_CLEAR_INEFFECTIVE_SHARE,
     {IDC_INEFFECTIVE_SHARE_COARSER_CLASS, IDC_INEFFECTIVE_SHARE_FINER_CLASS, IDC_INEFFECTIVE_SHARE}},
    {IDC_CLEAR_INEFFECTIVE_PERCENT,
     {IDC_INEFFECTIVE_PERCENT_SHARE, IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ, IDC_INEFFECTIVE_PERCENT}},
    {IDC_CLEAR_INEFFECTIVE_WATER,
     {IDC_INEFFECTIVE_WATER_CAPACITY, IDC_INEFFECTIVE_WATER_PERCENT, IDC_INEFFECTIVE_WATER}},
}};

// Fields prefilled with a class percentage, and that class's index.
struct ClassPrefill {
  int fieldId;
  int classIndex;
};
constexpr std::array<ClassPrefill, 4> kClassPrefills = {{
    {IDC_INEFFECTIVE_SHARE_COARSER_CLASS, calc::kIneffectiveClasses[0]},
    {IDC_INEFFECTIVE_SHARE_FINER_CLASS, calc::kIneffectiveClasses[1]},
    {IDC_CAPILLARY_SHARE_COARSER_CLASS, calc::kCapillaryClasses[0]},
    {IDC_CAPILLARY_SHARE_FINER_CLASS, calc::kCapillaryClasses[1]},
}};
constexpr std::array<int, 3> kLambdaIjFields = {IDC_CAPILLARY_PERCENT_LAMBDA_IJ, IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ,
                                                IDC_AIR_PERCENT_LAMBDA_IJ};
constexpr std::array<int, 2> kPermeableSumFields = {IDC_AIR_SHARE, IDC_AIR_PERCENT_SHARE};

}  // namespace

const std::array<PoreWaterResultField, 9> kPoreWaterResultFields = {{
    {&calc::PoreWaterTexts::airShare, IDC_AIR_SHARE},
    {&calc::PoreWaterTexts::airPercentage, IDC_AIR_PERCENT},
    {&calc::PoreWaterTexts::gravityWater, IDC_GRAVITY_WATER},
    {&calc::PoreWaterTexts::capillaryShare, IDC_CAPILLARY_SHARE},
    {&calc::PoreWaterTexts::capillaryPercentage, IDC_CAPILLARY_PERCENT},
    {&calc::PoreWaterTexts::capillaryWater, IDC_CAPILLARY_WATER},
    {&calc::PoreWaterTexts::ineffectiveShare, IDC_INEFFECTIVE_SHARE},
    {&calc::PoreWaterTexts::ineffectivePercentage, IDC_INEFFECTIVE_PERCENT},
    {&calc::PoreWaterTexts::ineffectiveWater, IDC_INEFFECTIVE_WATER},
}};

namespace {

template <class Table>
const auto& RowOf(const Table& table, int buttonId) {
  return *std::find_if(table.begin(), table.end(),
                       [buttonId](const auto& row) { return row.buttonId == buttonId; });
}

}  // namespace

CPoreWaterDlg::CPoreWaterDlg(QWidget* parent) : CDialog(IDD_PORE_WATER, ProgramResources(), parent) {}

const std::vector<MessageEntry>& CPoreWaterDlg::GetMessageMap() const {
  static const std::vector<MessageEntry> kMap = [] {
    using D = CPoreWaterDlg;
    std::vector<MessageEntry> map;
    for (const CalcRow& row : kCalcRows) {
      const int id = row.buttonId;
      map.push_back({Notify::Clicked, id, [id](CDialog& d) { static_cast<D&>(d).CalculateRow(id); }});
    }
    for (const ClearButton& button : kClearButtons) {
      const int id = button.buttonId;
      map.push_back({Notify::Clicked, id, [id](CDialog& d) { static_cast<D&>(d).ClearRow(id); }});
    }
    return map;
  }();
  return kMap;
}

int CPoreWaterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (const ClassPrefill& prefill : kClassPrefills) {
    SetDlgItemText(prefill.fieldId, SharedComposition.classPercentText[prefill.classIndex]);
  }
  for (int id : kLambdaIjFields) SetDlgItemText(id, SharedComposition.lambdaIjText);
  const std::string sum = calc::PermeableSumText(SharedComposition.permeableSum);
  for (int id : kPermeableSumFields) SetDlgItemText(id, sum);
  return 1;  // the focus goes to 退出
}

void CPoreWaterDlg::CalculateRow(int buttonId) {
  const CalcRow& row = RowOf(kCalcRows, buttonId);
  const std::string result = calc::PoreRowText(row.operation, GetDlgItemText(row.firstId, calc::kFieldBytes),
                                               GetDlgItemText(row.secondId, calc::kFieldBytes));
  SetDlgItemText(row.resultId, result);
  if (row.nextFirstId != kNoField) SetDlgItemText(row.nextFirstId, result);
}

void CPoreWaterDlg::ClearRow(int buttonId) {
  for (int id : RowOf(kClearButtons, buttonId).fields) SetDlgItemText(id, "");
}

std::optional<calc::PoreWaterTexts> CPoreWaterDlg::Results() const {
  calc::PoreWaterTexts results;
  for (const PoreWaterResultField& field : kPoreWaterResultFields) {
    results.*field.text = GetDlgItemText(field.fieldId, kWholeText);
    if ((results.*field.text).empty()) return std::nullopt;
  }
  return results;
}
