#include "ui/main_calc_dlg.h"

#include <QPainter>
#include <array>
#include <initializer_list>
#include <utility>

#include "calc/aggregate.h"
#include "calc/composition.h"
#include "calc/field_text.h"
#include "calc/permeability.h"
#include "calc/porosity.h"
#include "calc/structure.h"
#include "framework/afx_exception.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "ui/about_dlg.h"
#include "ui/picture_view_dlg.h"
#include "ui/pore_water_dlg.h"
#include "ui/shared_composition.h"

namespace {

constexpr unsigned kAboutCommand = 0x10;
constexpr int kAboutText = 101;
constexpr int kIcon = 128;

using calc::kFieldBytes;

// The composition fields, coarse (">1.0mm") to fine ("<0.001mm").
constexpr std::array<int, 9> kClassPercentFields = {1014, 1019, 1027, 1030, 1033,
                                                    1036, 1039, 1042, 1045};
constexpr std::array<int, 9> kMedianFields = {1010, 1015, 1026, 1029, 1032,
                                              1035, 1038, 1041, 1044};
constexpr std::array<const char*, 9> kMedianStartValues = {
    "0", "0.075", "0.0375", "0.0175", "0.0075", "0.003", "0.0065", "0.0002", "0"};

// Fields checked for digits and "." when the user leaves them.
constexpr std::array<int, 11> kNumericFields = {1001, 1005, 1014, 1019, 1027, 1030,
                                                1033, 1036, 1039, 1042, 1045};

struct FieldWrite {
  int id;
  const char* text;
};

struct ClearButton {
  int id;
  std::initializer_list<FieldWrite> writes;  // in this order
};

const std::array<ClearButton, 14>& ClearButtons() {
  static const std::array<ClearButton, 14> kButtons = {{
      {1016, {{1001, ""}, {1005, ""}, {1007, ""}, {1020, ""}}},
      {1017, {{1006, ""}, {1008, ""}, {1009, ""}, {1011, ""}, {1013, ""}}},
      {1022, {{1018, ""}, {1020, ""}, {1024, ""}}},
      {1054, {{1052, ""}, {1055, ""}, {1057, ""}, {1056, ""}}},
      {1023, {{1010, ""}, {1014, "0"}}},
      {1025, {{1019, "0"}}},
      {1028, {{1027, "0"}}},
      {1031, {{1030, "0"}}},
      {1034, {{1033, "0"}}},
      {1037, {{1036, "0"}}},
      {1040, {{1039, "0"}}},
      {1043, {{1042, "0"}}},
      {1046, {{1044, ""}, {1045, "0"}}},
      {1050, {{1001, ""}, {1005, ""}, {1007, ""}, {1020, ""}, {1006, ""}, {1008, ""},
              {1009, ""}, {1011, ""}, {1013, ""}, {1018, ""}, {1024, ""}, {1052, ""},
              {1055, ""}, {1057, ""}, {1056, ""}, {1014, "0"}, {1019, "0"}, {1027, "0"},
              {1030, "0"}, {1033, "0"}, {1036, "0"}, {1039, "0"}, {1042, "0"}, {1045, "0"},
              {1049, ""}}},
  }};
  return kButtons;
}

float ToSingle(double value) { return static_cast<float>(value); }

}  // namespace

CMainCalcDlg::CMainCalcDlg(QWidget* parent) : CDialog(102, parent), m_hIcon(LoadIconResource(kIcon)) {}

const std::vector<MessageEntry>& CMainCalcDlg::GetMessageMap() const {
  static const std::vector<MessageEntry> kMap = [] {
    using D = CMainCalcDlg;
    std::vector<MessageEntry> map = {
        OnClicked(1004, &D::OnCalcPorosity),
        OnClicked(1012, &D::OnCalcCoefficientA),
        OnClicked(1021, &D::OnCalcPermeableShare),
        OnClicked(1051, &D::OnCalcCompositionSum),
        OnClicked(1053, &D::OnCalcPermeability),
        OnClicked(1047, &D::OnFormulaNotes),
        OnClicked(1059, &D::OnReferenceChart),
        OnClicked(1048, &D::OnPoreWater),
        OnClicked(1058, &D::OnNothing),
        OnChanged(1008, &D::OnNothing),
        OnKillFocus(1006, &D::OnNothing),
        OnChanged(1006, &D::OnChangeEpsilon),
        OnChanged(1009, &D::OnChangeBeta),
        OnChanged(1024, &D::OnChangeLambdaIj),
    };
    for (int id : kNumericFields) {
      map.push_back({Notify::KillFocus, id,
                     [id](CDialog& d) { static_cast<D&>(d).CheckNumericField(id); }});
    }
    for (int index = 0; index < 9; ++index) {
      map.push_back({Notify::Changed, kClassPercentFields[index],
                     [index](CDialog& d) { static_cast<D&>(d).MirrorClassPercent(index); }});
    }
    for (const ClearButton& button : ClearButtons()) {
      const int id = button.id;
      map.push_back({Notify::Clicked, id, [id](CDialog& d) { static_cast<D&>(d).ClearFields(id); }});
    }
    return map;
  }();
  return kMap;
}

int CMainCalcDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string aboutText = LoadStringResource(kAboutText);
  if (CMenu* systemMenu = GetSystemMenu(); systemMenu != nullptr && !aboutText.empty()) {
    systemMenu->AppendMenu(MF_SEPARATOR);
    systemMenu->AppendMenu(MF_STRING, kAboutCommand, aboutText);
  }
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  WriteStartValues();
  for (int id : kMedianFields) EnableDlgItem(id, false);
  m_runCount = 0;
  CreateExperimentTable();
  CreateGridTable();
  return 1;
}

void CMainCalcDlg::WriteStartValues() {
  for (int index = 0; index < 9; ++index) {
    SetDlgItemText(kMedianFields[index], kMedianStartValues[index]);
  }
  for (int id : kClassPercentFields) SetDlgItemText(id, "0");
}

void CMainCalcDlg::OnSysCommand(unsigned id, long param) {
  if ((id & 0xFFF0u) == kAboutCommand) {
    CAboutDlg about;
    about.DoModal();
  } else {
    CDialog::OnSysCommand(id, param);
  }
}

void CMainCalcDlg::OnPaint(QPainter& dc) {
  if (!IsIconic()) return;
  // Minimised: the icon centred in the window.
  const int iconSize = 32;
  const int x = (width() - iconSize + 1) / 2;
  const int y = (height() - iconSize + 1) / 2;
  m_hIcon.paint(&dc, x, y, iconSize, iconSize);
}

// --- The secondary windows, each a fresh object per press -----------------

void CMainCalcDlg::OnFormulaNotes() {
  CPictureViewDlg notes(kFormulaNotesView);
  notes.DoModal();
}

void CMainCalcDlg::OnReferenceChart() {
  CPictureViewDlg chart(kReferenceChartView);
  chart.DoModal();
}

void CMainCalcDlg::OnPoreWater() {
  CPoreWaterDlg poreWater;
  poreWater.DoModal();
}

// --- Field handling -------------------------------------------------------

void CMainCalcDlg::CheckNumericField(int id) {
  const std::string text = GetDlgItemText(id, kWholeText);
  if (calc::PassesNumericCheck(text)) return;
  AfxMessageBox("请输入数字");
  SetDlgItemText(id, "");
  GotoDlgCtrl(id);
}

void CMainCalcDlg::OnChangeEpsilon() {
  SetDlgItemText(1008, calc::ComplementText(GetDlgItemText(1006, kFieldBytes)));
}

void CMainCalcDlg::OnChangeBeta() {
  SetDlgItemText(1011, calc::ComplementText(GetDlgItemText(1009, kFieldBytes)));
}

void CMainCalcDlg::MirrorClassPercent(int index) {
  SharedComposition.classPercentText[index] = GetDlgItemText(kClassPercentFields[index], kFieldBytes);
}

void CMainCalcDlg::OnChangeLambdaIj() { SharedComposition.lambdaIjText = GetDlgItemText(1024, kFieldBytes); }

void CMainCalcDlg::ClearFields(int buttonId) {
  for (const ClearButton& button : ClearButtons()) {
    if (button.id != buttonId) continue;
    for (const FieldWrite& write : button.writes) SetDlgItemText(write.id, write.text);
  }
}

// --- The calculator chain -------------------------------------------------

void CMainCalcDlg::OnCalcPorosity() {
  const double particleDensity = calc::ParseNumber(GetDlgItemText(1001, kFieldBytes));
  const double bulkDensity = calc::ParseNumber(GetDlgItemText(1005, kFieldBytes));
  if (!(particleDensity > bulkDensity)) {
    AfxMessageBox("土壤密度必须大于土壤容重");
    SetDlgItemText(1001, "");
    SetDlgItemText(1005, "");
    return;
  }
  const double k = calc::MeasuredPorosity(particleDensity, bulkDensity);
  const std::string text = calc::PorosityText(k);
  SetDlgItemText(1007, text);
  SetDlgItemText(1020, text);
  SetDlgItemText(1052, text);
  SearchStructureCombination(k);
}

void CMainCalcDlg::SearchStructureCombination(double k) {
  const calc::PorosityGrid grid(k);
  WorkbookStore store;
  if (!store.Open(kGridWorkbook)) {
    throw CDBException(std::string("无法打开工作簿 ") + kGridWorkbook + "，本次孔隙度网格未记录。");
  }
  calc::NearestCombinationSearch search(grid);
  for (int row = 1; row <= calc::kGridRows; ++row) {
    search.ScanRow(row);
    AppendGridRow(store, grid.RowPorosities(row));
  }
  store.Close();
  const calc::StructureCombination best = search.Candidate();
  SetDlgItemText(1006, calc::FormatInteger(best.epsilon));
  SetDlgItemText(1008, calc::FormatInteger(best.delta));
  SetDlgItemText(1009, calc::FormatInteger(best.beta));
  SetDlgItemText(1011, calc::FormatInteger(best.gamma));
}

void CMainCalcDlg::OnCalcCoefficientA() {
  const double epsilon = calc::ParseNumber(GetDlgItemText(1006, kFieldBytes));
  const double delta = calc::ParseNumber(GetDlgItemText(1008, kFieldBytes));
  const double beta = calc::ParseNumber(GetDlgItemText(1009, kFieldBytes));
  const double gamma = calc::ParseNumber(GetDlgItemText(1011, kFieldBytes));
  const double a = calc::AggregateCoefficient(epsilon, delta, beta, gamma);
  const std::string text = calc::FormatFixed(a, 4);
  SetDlgItemText(1013, text);
  SetDlgItemText(1055, text);
  const int row = calc::NearestKmaxRow(a);
  SetDlgItemText(1018, calc::FormatFixed(calc::KmaxTable[row - 1].kmax, 4));
}

void CMainCalcDlg::OnCalcPermeableShare() {
  const double kmax = calc::ParseNumber(GetDlgItemText(1018, kFieldBytes));
  const double k = calc::ParseNumber(GetDlgItemText(1020, kFieldBytes));
  SetDlgItemText(1024, calc::FormatFixed(calc::PermeableShare(k, kmax), 4));
}

void CMainCalcDlg::OnCalcCompositionSum() {
  // Position order runs from the finest class to the coarsest.
  std::array<float, 9> medians{};
  std::array<float, 9> percents{};
  for (int index = 0; index < 9; ++index) {
    const int position = 8 - index;
    medians[position] = ToSingle(calc::ParseNumber(GetDlgItemText(kMedianFields[index], kFieldBytes)));
    percents[position] = ToSingle(calc::ParseNumber(SharedComposition.classPercentText[index]));
  }
  const float lambdaIj = ToSingle(calc::ParseNumber(SharedComposition.lambdaIjText));
  const calc::CompositionResult result = calc::CompositionSum(medians, percents, lambdaIj);
  SharedComposition.permeableSum = result.permeable;
  const std::string text = calc::FormatFixed(result.sum, 7);
  SetDlgItemText(1049, text);
  SetDlgItemText(1057, text);
}

void CMainCalcDlg::OnCalcPermeability() {
  using calc::kLongFieldBytes;
  const float k = ToSingle(calc::ParseNumber(GetDlgItemText(1052, kLongFieldBytes)));
  const float a = ToSingle(calc::ParseNumber(GetDlgItemText(1055, kLongFieldBytes)));
  const float sum = ToSingle(calc::ParseNumber(GetDlgItemText(1057, kLongFieldBytes)));
  const float lambdaIj = ToSingle(calc::ParseNumber(GetDlgItemText(1024, kLongFieldBytes)));
  const double u = calc::ComputePermeability(k, a, sum);
  const std::string text = calc::FormatFixed(u, 4);
  ++m_runCount;
  const std::string label = "第" + calc::FormatInteger(m_runCount) + "次计算";
  SetDlgItemText(1056, text);
  if (auto failure = AppendExperimentRow(label, k, a, lambdaIj, sum, u)) {
    AfxMessageBox(std::string("本次计算（") + label + "）未能记录到 " + kExperimentWorkbook + "：" +
                      *failure,
                  MB_ICONWARNING);
  }
}

// --- The workbooks --------------------------------------------------------

void CMainCalcDlg::CreateExperimentTable() {
  WorkbookStore::RunStatement(kExperimentWorkbook, ExperimentTableStatement());
}

void CMainCalcDlg::CreateGridTable() { WorkbookStore::RunStatement(kGridWorkbook, GridTableStatement()); }

std::optional<std::string> CMainCalcDlg::AppendExperimentRow(const std::string& label, double porosity,
                                                             double coefficientA, double permeableShare,
                                                             double compositionSum, double permeability) {
  return WorkbookStore::TryRunStatement(
      kExperimentWorkbook, ExperimentRowStatement(label, porosity, coefficientA, permeableShare,
                                                  compositionSum, permeability));
}
