#include "ui/main_calc_dlg.h"

#include <QDate>
#include <QDateTime>
#include <QPainter>
#include <array>
#include <initializer_list>
#include <utility>

#include "base/exception.h"
#include "base/number_text.h"
#include "calc/chain.h"
#include "calc/composition.h"
#include "calc/field_text.h"
#include "calc/porosity.h"
#include "calc/structure.h"
#include "framework/message_box.h"
#include "res/resources.h"
#include "res/composition_classes.h"
#include "res/resource_ids.h"
#include "store/workbook_guard.h"
#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "ui/about_dlg.h"
#include "ui/batch_from_window.h"
#include "ui/picture_view_dlg.h"
#include "ui/pore_water_dlg.h"
#include "ui/sample_details_dlg.h"
#include "ui/shared_composition.h"
#include "ui/theory_curves_dlg.h"
#include "ui/uncertainty_dlg.h"
#include "ui/user_guide_dlg.h"

namespace {

using calc::kFieldBytes;

// Fields checked for digits and "." when the user leaves them: the two
// densities, then every class percentage.
constexpr std::array<int, 2> kDensityFields = {IDC_PARTICLE_DENSITY, IDC_BULK_DENSITY};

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
      {IDC_CLEAR_POROSITY,
       {{IDC_PARTICLE_DENSITY, ""}, {IDC_BULK_DENSITY, ""}, {IDC_POROSITY, ""}, {IDC_SHARE_POROSITY, ""}}},
      {IDC_CLEAR_COEFFICIENT_A,
       {{IDC_EPSILON, ""}, {IDC_DELTA, ""}, {IDC_BETA, ""}, {IDC_GAMMA, ""}, {IDC_COEFFICIENT_A, ""}}},
      {IDC_CLEAR_PERMEABLE_SHARE, {{IDC_KMAX, ""}, {IDC_SHARE_POROSITY, ""}, {IDC_PERMEABLE_SHARE, ""}}},
      {IDC_CLEAR_PERMEABILITY,
       {{IDC_PERMEABILITY_POROSITY, ""}, {IDC_PERMEABILITY_A, ""}, {IDC_PERMEABILITY_SUM, ""},
        {IDC_PERMEABILITY, ""}}},
      {IDC_ZERO_OVER_1_0, {{IDC_MEDIAN_OVER_1_0, ""}, {IDC_PERCENT_OVER_1_0, "0"}}},
      {IDC_ZERO_1_0_TO_0_5, {{IDC_PERCENT_1_0_TO_0_5, "0"}}},
      {IDC_ZERO_0_5_TO_0_25, {{IDC_PERCENT_0_5_TO_0_25, "0"}}},
      {IDC_ZERO_0_25_TO_0_10, {{IDC_PERCENT_0_25_TO_0_10, "0"}}},
      {IDC_ZERO_0_10_TO_0_05, {{IDC_PERCENT_0_10_TO_0_05, "0"}}},
      {IDC_ZERO_0_05_TO_0_01, {{IDC_PERCENT_0_05_TO_0_01, "0"}}},
      {IDC_ZERO_0_01_TO_0_003, {{IDC_PERCENT_0_01_TO_0_003, "0"}}},
      {IDC_ZERO_0_003_TO_0_001, {{IDC_PERCENT_0_003_TO_0_001, "0"}}},
      {IDC_ZERO_UNDER_0_001, {{IDC_MEDIAN_UNDER_0_001, ""}, {IDC_PERCENT_UNDER_0_001, "0"}}},
      {IDC_CLEAR_ALL,
       {{IDC_PARTICLE_DENSITY, ""},       {IDC_BULK_DENSITY, ""},          {IDC_POROSITY, ""},
        {IDC_SHARE_POROSITY, ""},         {IDC_EPSILON, ""},               {IDC_DELTA, ""},
        {IDC_BETA, ""},                   {IDC_GAMMA, ""},                 {IDC_COEFFICIENT_A, ""},
        {IDC_KMAX, ""},                   {IDC_PERMEABLE_SHARE, ""},       {IDC_PERMEABILITY_POROSITY, ""},
        {IDC_PERMEABILITY_A, ""},         {IDC_PERMEABILITY_SUM, ""},      {IDC_PERMEABILITY, ""},
        {IDC_PERCENT_OVER_1_0, "0"},      {IDC_PERCENT_1_0_TO_0_5, "0"},   {IDC_PERCENT_0_5_TO_0_25, "0"},
        {IDC_PERCENT_0_25_TO_0_10, "0"},  {IDC_PERCENT_0_10_TO_0_05, "0"}, {IDC_PERCENT_0_05_TO_0_01, "0"},
        {IDC_PERCENT_0_01_TO_0_003, "0"}, {IDC_PERCENT_0_003_TO_0_001, "0"}, {IDC_PERCENT_UNDER_0_001, "0"},
        {IDC_COMPOSITION_SUM, ""}}},
  }};
  return kButtons;
}

// The menu bar: where the batch, the theoretical curves, the guide and the
// About box are found without the window menu, which window managers keep
// for their own. Each item's command is a button's or a window-menu
// item's, so both do the same. An empty text is a separator.
struct MenuBarItem {
  unsigned id;
  std::string text;
};
struct MenuBarPopup {
  const char* text;
  std::vector<MenuBarItem> items;
};

std::vector<MenuBarPopup> MenuBarPopups() {
  return {
      {"文件(&F)",
       {{IDM_SAMPLE_DETAILS, "样品信息(&I)...\tCtrl+I"}, {IDM_BATCH, kBatchMenuText}, {0, ""}, {IDOK, "退出(&X)"}}},
      {"工具(&T)", {{IDC_THEORY_CURVES, "理论曲线(&C)..."}, {IDM_UNCERTAINTY, "不确定度分析(&U)...\tCtrl+U"}}},
      {"帮助(&H)", {{IDM_USER_GUIDE, "使用说明(&H)"}, {0, ""}, {IDM_ABOUTBOX, LoadStringResource(IDS_ABOUTBOX)}}},
  };
}

CMenu MenuBar() {
  CMenu bar;
  for (const MenuBarPopup& popup : MenuBarPopups()) {
    CMenu menu;
    for (const MenuBarItem& item : popup.items) {
      menu.AppendMenu(item.text.empty() ? MF_SEPARATOR : MF_STRING, item.id, item.text);
    }
    bar.AppendPopup(menu, popup.text);
  }
  return bar;
}

}  // namespace

CMainCalcDlg::CMainCalcDlg(QWidget* parent)
    : CDialog(IDD_MAIN_CALC, ProgramResources(), parent), m_hIcon(LoadIconResource(IDI_PROGRAM)) {}

CMainCalcDlg::CMainCalcDlg(std::future<void> tablesBeingMade, QWidget* parent)
    : CMainCalcDlg(parent) {
  m_tablesBeingMade = std::move(tablesBeingMade);
}

const std::vector<MessageEntry>& CMainCalcDlg::GetMessageMap() const {
  static const std::vector<MessageEntry> kMap = [] {
    using D = CMainCalcDlg;
    std::vector<MessageEntry> map = {
        OnClicked(IDC_CALC_POROSITY, &D::OnCalcPorosity),
        OnClicked(IDC_CALC_COEFFICIENT_A, &D::OnCalcCoefficientA),
        OnClicked(IDC_CALC_PERMEABLE_SHARE, &D::OnCalcPermeableShare),
        OnClicked(IDC_CALC_COMPOSITION_SUM, &D::OnCalcCompositionSum),
        OnClicked(IDC_CALC_PERMEABILITY, &D::OnCalcPermeability),
        OnClicked(IDC_FORMULA_NOTES, &D::OnFormulaNotes),
        OnClicked(IDC_REFERENCE_CHART, &D::OnReferenceChart),
        OnClicked(IDC_PORE_WATER, &D::OnPoreWater),
        OnClicked(IDC_THEORY_CURVES, &D::OnTheoryCurves),
        OnCommand(IDM_BATCH, &D::OnBatch),
        OnCommand(IDM_USER_GUIDE, &D::OnUserGuide),
        OnCommand(IDM_SAMPLE_DETAILS, &D::OnSampleDetails),
        OnCommand(IDM_UNCERTAINTY, &D::OnUncertainty),
        OnCommand(IDM_ABOUTBOX, &D::OnAbout),
        OnChanged(IDC_DELTA, &D::OnNothing),
        OnKillFocus(IDC_EPSILON, &D::OnNothing),
        OnChanged(IDC_EPSILON, &D::OnChangeEpsilon),
        OnChanged(IDC_BETA, &D::OnChangeBeta),
        OnChanged(IDC_PERMEABLE_SHARE, &D::OnChangeLambdaIj),
        OnChanged(IDC_COMPOSITION_SUM, &D::OnChangeCompositionSum),
    };
    const auto checkNumeric = [&map](int id) {
      map.push_back({Notify::KillFocus, id,
                     [id](CDialog& d) { static_cast<D&>(d).CheckNumericField(id); }});
    };
    for (int id : kDensityFields) checkNumeric(id);
    for (const CompositionClass& row : kCompositionClasses) checkNumeric(row.percentId);
    for (int index = 0; index < 9; ++index) {
      map.push_back({Notify::Changed, kCompositionClasses[index].percentId,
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
  const std::string aboutText = LoadStringResource(IDS_ABOUTBOX);
  if (CMenu* systemMenu = GetSystemMenu()) {
    if (!aboutText.empty()) {
      systemMenu->AppendMenu(MF_SEPARATOR);
      systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText);
    }
    systemMenu->AppendMenu(MF_STRING, IDM_BATCH, kBatchMenuText);
  }
  SetMenu(MenuBar());
  SetMenuBarText(calc::CurrentSampleText(m_sampleDetails));
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  WriteStartValues();
  for (const CompositionClass& row : kCompositionClasses) EnableDlgItem(row.medianId, false);
  m_runCount = 0;
  if (m_tablesBeingMade.valid()) {
    m_tablesBeingMade.get();
  } else {
    CreateTables();
  }
  ReportUnwritableFolder();
  return 1;
}

// Said once at start-up, in the words each recording step would use, so that
// the user can move to another folder before typing anything; the window
// opens all the same.
void CMainCalcDlg::ReportUnwritableFolder() {
  for (const char* workbook : {kExperimentWorkbook, kGridWorkbook}) {
    std::optional<std::string> refusal;
    try {
      refusal = FolderRefusal(ResolveWorkbookFile(workbook));
    } catch (const CDBException&) {
      // A link that leads nowhere is told at the step that records.
    }
    if (refusal) {
      AfxMessageBox(*refusal, MB_ICONWARNING);
      return;
    }
  }
}

void CMainCalcDlg::WriteStartValues() {
  for (std::size_t index = 0; index < kCompositionClasses.size(); ++index) {
    SetDlgItemText(kCompositionClasses[index].medianId, calc::kMedianStartTexts[index]);
  }
  for (const CompositionClass& row : kCompositionClasses) SetDlgItemText(row.percentId, "0");
}

void CMainCalcDlg::OnSysCommand(unsigned id, long param) {
  if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
    OnAbout();
  } else if ((id & 0xFFF0u) == IDM_BATCH) {
    OnBatch();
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
  m_poreWater = poreWater.Results();
}

void CMainCalcDlg::OnTheoryCurves() {
  CTheoryCurvesDlg curves(ShownTexts(), m_sampleDetails, m_poreWater, m_soilType);
  curves.KeepAcrossOpenings(m_theoryCurvesKept);
  curves.IncludeUncertainty(UncertaintyOfFields());
  curves.DoModal();
  m_soilType = curves.SoilType();
}

void CMainCalcDlg::OnAbout() {
  CAboutDlg about;
  about.DoModal();
}

void CMainCalcDlg::OnBatch() { RunBatchFromWindow(this, m_soilType); }

void CMainCalcDlg::OnUserGuide() {
  if (m_guide == nullptr) m_guide = new CUserGuideDlg(this);
  m_guide->show();
  m_guide->raise();
  m_guide->activateWindow();
}

void CMainCalcDlg::OnSampleDetails() {
  // No parent, as the other windows: a modal run disables the main window,
  // and with it every window it owns.
  CSampleDetailsDlg dialog(m_sampleDetails, QDate::currentDate().toString(Qt::ISODate).toStdString());
  if (dialog.DoModal() != IDOK) return;
  m_sampleDetails = dialog.Details();
  SetMenuBarText(calc::CurrentSampleText(m_sampleDetails));
}

// Over the sample as the fields hold it; densities the chain refuses get
// the porosity group's own message, and the window does not open: there is
// no result to draw around, and the sample is mended where it is typed.
void CMainCalcDlg::OnUncertainty() {
  const calc::ChainInput sample = FieldsInput();
  if (!calc::PorosityStep(GetDlgItemText(IDC_PARTICLE_DENSITY, kFieldBytes),
                          GetDlgItemText(IDC_BULK_DENSITY, kFieldBytes))) {
    AfxMessageBox("土壤密度必须大于土壤容重");
    return;
  }
  CUncertaintyDlg dialog(sample);
  dialog.DoModal();
  if (dialog.Results()) m_uncertainty = KeptUncertainty{sample, *dialog.Results()};
}

calc::ChainInput CMainCalcDlg::FieldsInput() const {
  const calc::SampleTexts shown = ShownTexts();
  return {shown.particleDensity, shown.bulkDensity, shown.classPercents, std::nullopt};
}

// The kept results while the fields still hold the inputs they were
// computed for.
std::optional<calc::UncertaintyResults> CMainCalcDlg::UncertaintyOfFields() const {
  if (!m_uncertainty) return std::nullopt;
  const calc::ChainInput now = FieldsInput();
  const calc::ChainInput& then = m_uncertainty->sample;
  if (now.particleDensity != then.particleDensity || now.bulkDensity != then.bulkDensity ||
      now.classPercents != then.classPercents) {
    return std::nullopt;
  }
  return m_uncertainty->results;
}

// The fields the theoretical curves and the report show, whole, as they stand.
calc::SampleTexts CMainCalcDlg::ShownTexts() const {
  const auto shown = [this](int id) { return GetDlgItemText(id, kWholeText); };
  calc::SampleTexts texts;
  texts.particleDensity = shown(IDC_PARTICLE_DENSITY);
  texts.bulkDensity = shown(IDC_BULK_DENSITY);
  for (std::size_t index = 0; index < kCompositionClasses.size(); ++index) {
    texts.classPercents[index] = shown(kCompositionClasses[index].percentId);
  }
  texts.porosity = shown(IDC_POROSITY);
  texts.epsilon = shown(IDC_EPSILON);
  texts.delta = shown(IDC_DELTA);
  texts.beta = shown(IDC_BETA);
  texts.gamma = shown(IDC_GAMMA);
  texts.coefficientA = shown(IDC_COEFFICIENT_A);
  texts.kmax = shown(IDC_KMAX);
  texts.permeableShare = shown(IDC_PERMEABLE_SHARE);
  texts.compositionSum = shown(IDC_COMPOSITION_SUM);
  texts.permeability = shown(IDC_PERMEABILITY);
  return texts;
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
  SetDlgItemText(IDC_DELTA, calc::ComplementText(GetDlgItemText(IDC_EPSILON, kFieldBytes)));
}

void CMainCalcDlg::OnChangeBeta() {
  SetDlgItemText(IDC_GAMMA, calc::ComplementText(GetDlgItemText(IDC_BETA, kFieldBytes)));
}

void CMainCalcDlg::MirrorClassPercent(int index) {
  SharedComposition.classPercentText[index] =
      GetDlgItemText(kCompositionClasses[index].percentId, kFieldBytes);
}

void CMainCalcDlg::OnChangeLambdaIj() {
  SharedComposition.lambdaIjText = GetDlgItemText(IDC_PERMEABLE_SHARE, kFieldBytes);
}

void CMainCalcDlg::ClearFields(int buttonId) {
  if (buttonId == IDC_CLEAR_ALL) m_poreWater.reset();
  for (const ClearButton& button : ClearButtons()) {
    if (button.id != buttonId) continue;
    for (const FieldWrite& write : button.writes) SetDlgItemText(write.id, write.text);
  }
}

// --- The calculator chain -------------------------------------------------

// Each handler reads its fields, runs its step of the chain and writes the
// step's texts; the batch runs the same steps.

void CMainCalcDlg::OnCalcPorosity() {
  m_poreWater.reset();  // a new sample's chain: the pore-water results were another's
  const std::optional<double> k = calc::PorosityStep(GetDlgItemText(IDC_PARTICLE_DENSITY, kFieldBytes),
                                                     GetDlgItemText(IDC_BULK_DENSITY, kFieldBytes));
  if (!k) {
    AfxMessageBox("土壤密度必须大于土壤容重");
    SetDlgItemText(IDC_PARTICLE_DENSITY, "");
    SetDlgItemText(IDC_BULK_DENSITY, "");
    return;
  }
  const std::string text = calc::PorosityText(*k);
  SetDlgItemText(IDC_POROSITY, text);
  SetDlgItemText(IDC_SHARE_POROSITY, text);
  SetDlgItemText(IDC_PERMEABILITY_POROSITY, text);
  SearchStructureCombination(*k);
}

void CMainCalcDlg::SearchStructureCombination(double k) {
  const calc::PorosityGrid grid(k);
  WorkbookStore store;
  if (!store.Open(kGridWorkbook)) {
    throw CDBException(std::string("无法打开工作簿 ") + kGridWorkbook + "，本次孔隙度网格未记录。");
  }
  // The grid's rows are stored as one block, so a sheet too full for all
  // of them refuses the first.
  store.ExpectRows(calc::kGridRows);
  calc::NearestCombinationSearch search(grid);
  for (int row = 1; row <= calc::kGridRows; ++row) {
    search.ScanRow(row);
    AppendGridRow(store, grid.RowPorosities(row));
  }
  store.Close();
  const std::array<std::string, 4> best = calc::CombinationTexts(search.Candidate());
  SetDlgItemText(IDC_EPSILON, best[0]);
  SetDlgItemText(IDC_DELTA, best[1]);
  SetDlgItemText(IDC_BETA, best[2]);
  SetDlgItemText(IDC_GAMMA, best[3]);
}

void CMainCalcDlg::OnCalcCoefficientA() {
  const calc::CoefficientTexts texts = calc::CoefficientStep(
      GetDlgItemText(IDC_EPSILON, kFieldBytes), GetDlgItemText(IDC_DELTA, kFieldBytes),
      GetDlgItemText(IDC_BETA, kFieldBytes), GetDlgItemText(IDC_GAMMA, kFieldBytes));
  SetDlgItemText(IDC_COEFFICIENT_A, texts.coefficientA);
  SetDlgItemText(IDC_PERMEABILITY_A, texts.coefficientA);
  SetDlgItemText(IDC_KMAX, texts.kmax);
}

void CMainCalcDlg::OnCalcPermeableShare() {
  SetDlgItemText(IDC_PERMEABLE_SHARE, calc::PermeableShareStep(GetDlgItemText(IDC_KMAX, kFieldBytes),
                                                               GetDlgItemText(IDC_SHARE_POROSITY, kFieldBytes)));
}

void CMainCalcDlg::OnCalcCompositionSum() {
  m_poreWater.reset();  // the pore-water window reads the composition this run records anew
  calc::ClassTexts medians;
  for (std::size_t index = 0; index < medians.size(); ++index) {
    medians[index] = GetDlgItemText(kCompositionClasses[index].medianId, kFieldBytes);
  }
  const calc::CompositionTexts composition =
      calc::CompositionStep(medians, SharedComposition.classPercentText, SharedComposition.lambdaIjText);
  SharedComposition.permeableSum = composition.result.permeable;
  SetDlgItemText(IDC_COMPOSITION_SUM, composition.sum);
  SetDlgItemText(IDC_PERMEABILITY_SUM, composition.sum);
  ShowCompositionHint(composition.total);
}

// A composition whose nine percentages do not add up to 100 is pointed out on
// its sum; the sum and everything after it are computed as always.
void CMainCalcDlg::ShowCompositionHint(const calc::CompositionTotal& total) {
  SetDlgItemHint(IDC_COMPOSITION_SUM, calc::CompositionHint(total));
}

// The hint belongs to the sum it came with: any other text in 1049 drops it.
void CMainCalcDlg::OnChangeCompositionSum() { SetDlgItemHint(IDC_COMPOSITION_SUM, ""); }

void CMainCalcDlg::OnCalcPermeability() {
  using calc::kLongFieldBytes;
  const calc::PermeabilityRun run = calc::PermeabilityStep(
      GetDlgItemText(IDC_PERMEABILITY_POROSITY, kLongFieldBytes), GetDlgItemText(IDC_PERMEABILITY_A, kLongFieldBytes),
      GetDlgItemText(IDC_PERMEABILITY_SUM, kLongFieldBytes), GetDlgItemText(IDC_PERMEABLE_SHARE, kLongFieldBytes));
  ++m_runCount;
  const std::string label = "第" + base::FormatInteger(m_runCount) + "次计算";
  SetDlgItemText(IDC_PERMEABILITY, run.text);
  const RecordedRun recorded = AppendExperimentRow(label, run.porosity, run.coefficientA, run.permeableShare,
                                                   run.compositionSum, run.permeability, RunLogTexts(label));
  if (recorded.failure) {
    AfxMessageBox(std::string("本次计算（") + label + "）未能记录到 " + kExperimentWorkbook + "：" +
                      *recorded.failure,
                  MB_ICONWARNING);
  } else if (recorded.logFailure) {
    AfxMessageBox(std::string("本次计算（") + label + "）已记录到 " + kExperimentWorkbook + "，但未能写入" +
                      kRunLogTable + "：" + *recorded.logFailure,
                  MB_ICONWARNING);
  }
}

namespace {

// Local time in ISO 8601 with its offset always written out, "+00:00"
// included, so that a log read anywhere tells when a run was made there.
std::string LocalTimeWithOffset(const QDateTime& now) {
  const int offset = now.offsetFromUtc() / 60;
  const int minutes = offset < 0 ? -offset : offset;
  const QString offsetText = QStringLiteral("%1%2:%3")
                                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
  return (now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + offsetText).toStdString();
}

}  // namespace

// The run's row of the run log, in the order of RunLogColumns(): when, its
// label, the sample it belongs to, its inputs as typed and its results as
// shown, and which program made it.
std::vector<std::string> CMainCalcDlg::RunLogTexts(const std::string& label) const {
  const QDateTime now = QDateTime::currentDateTime();
  const calc::SampleTexts shown = ShownTexts();
  const calc::SampleDetails& d = m_sampleDetails;
  std::vector<std::string> texts = {LocalTimeWithOffset(now),
                                    label,
                                    d.name,
                                    d.topDepth,
                                    d.bottomDepth,
                                    d.samplingDate,
                                    d.operatorName,
                                    d.remark,
                                    shown.particleDensity,
                                    shown.bulkDensity};
  texts.insert(texts.end(), shown.classPercents.begin(), shown.classPercents.end());
  texts.insert(texts.end(), {shown.porosity, shown.epsilon, shown.delta, shown.beta, shown.gamma,
                             shown.coefficientA, shown.kmax, shown.permeableShare, shown.compositionSum,
                             shown.permeability, QUORVEL_VERSION});
  return texts;
}

// --- The workbooks --------------------------------------------------------

void CMainCalcDlg::CreateExperimentTable() {
  WorkbookStore::RunStatement(kExperimentWorkbook, ExperimentTableStatement());
}

void CMainCalcDlg::CreateGridTable() { WorkbookStore::RunStatement(kGridWorkbook, GridTableStatement()); }

void CMainCalcDlg::CreateTables() {
  CreateExperimentTable();
  CreateGridTable();
}

RecordedRun CMainCalcDlg::AppendExperimentRow(const std::string& label, double porosity, double coefficientA,
                                             double permeableShare, double compositionSum, double permeability,
                                             const std::vector<std::string>& logTexts) {
  return RecordExperimentRun(
      ExperimentRowStatement(label, porosity, coefficientA, permeableShare, compositionSum, permeability), logTexts);
}
