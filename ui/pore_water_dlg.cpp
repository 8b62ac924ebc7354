#include "ui/pore_water_dlg.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "calc/field_text.h"
#include "calc/pore_water.h"
#include "ui/shared_composition.h"

namespace {

constexpr int kResultDecimals = 6;  // "%0.6f"
constexpr int kNoField = 0;

struct CalcRow {
  int buttonId;
  double (*operation)(double first, double second);
  int firstId;
  int secondId;
  int resultId;
  int nextFirstId;  // the next row's first operand, kNoField for a water row
};

constexpr std::array<CalcRow, 8> kCalcRows = {{
    {1070, &calc::PoreSharePercentage, 1067, 1068, 1069, 1074},
    {1076, &calc::PoreWaterAmount, 1072, 1074, 1075, kNoField},
    {1079, &calc::PoreShareSum, 1064, 1065, 1078, 1081},
    {1084, &calc::PoreSharePercentage, 1081, 1082, 1083, 1087},
    {1089, &calc::PoreWaterAmount, 1086, 1087, 1088, kNoField},
    {1091, &calc::PoreShareSum, 1097, 1098, 1099, 1100},
    {1093, &calc::PoreSharePercentage, 1100, 1101, 1102, 1104},
    {1095, &calc::PoreWaterAmount, 1103, 1104, 1105, kNoField},
}};

struct ClearButton {
  int buttonId;
  std::vector<int> fields;  // emptied in this order
};

const std::array<ClearButton, 9> kClearButtons = {{
    {1071, {1060}},
    {1073, {1067, 1068, 1069}},
    {1077, {1072, 1074, 1075}},
    {1080, {1064, 1065, 1078}},
    {1085, {1081, 1082, 1083}},
    {1090, {1086, 1087, 1088}},
    {1106, {1097, 1098, 1099}},
    {1107, {1100, 1101, 1102}},
    {1108, {1103, 1104, 1105}},
}};

// Fields prefilled with a class percentage, and that class's index.
struct ClassPrefill {
  int fieldId;
  int classIndex;
};
constexpr std::array<ClassPrefill, 4> kClassPrefills = {{{1097, 7}, {1098, 8}, {1064, 5}, {1065, 6}}};
constexpr std::array<int, 3> kLambdaIjFields = {1082, 1101, 1068};
constexpr std::array<int, 2> kPermeableSumFields = {1060, 1067};

template <class Table>
const auto& RowOf(const Table& table, int buttonId) {
  return *std::find_if(table.begin(), table.end(),
                       [buttonId](const auto& row) { return row.buttonId == buttonId; });
}

}  // namespace

CPoreWaterDlg::CPoreWaterDlg(QWidget* parent) : CDialog(170, parent) {}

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
  const std::string sum = calc::FormatFixed(static_cast<double>(SharedComposition.permeableSum), kResultDecimals);
  for (int id : kPermeableSumFields) SetDlgItemText(id, sum);
  return 1;  // the focus goes to 退出
}

void CPoreWaterDlg::CalculateRow(int buttonId) {
  const CalcRow& row = RowOf(kCalcRows, buttonId);
  const double first = calc::ParseNumber(GetDlgItemText(row.firstId, calc::kFieldBytes));
  const double second = calc::ParseNumber(GetDlgItemText(row.secondId, calc::kFieldBytes));
  const std::string result = calc::FormatFixed(row.operation(first, second), kResultDecimals);
  SetDlgItemText(row.resultId, result);
  if (row.nextFirstId != kNoField) SetDlgItemText(row.nextFirstId, result);
}

void CPoreWaterDlg::ClearRow(int buttonId) {
  for (int id : RowOf(kClearButtons, buttonId).fields) SetDlgItemText(id, "");
}
