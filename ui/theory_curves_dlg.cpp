#include "ui/theory_curves_dlg.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDateTime>
#include <QPixmap>
#include <QStackedWidget>
#include <QtCharts/QChartView>

#include "framework/file_dialog.h"
#include "framework/message_box.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/sample_report.h"

namespace {

struct ChartChoice {
  int buttonId;
  TheoryChart chart;
};

constexpr std::array<ChartChoice, kTheoryCharts.size()> kChartChoices = {{
    {IDC_SHOW_POROSITY_CURVES, TheoryChart::Porosity},
    {IDC_SHOW_KMAX_CURVE, TheoryChart::Kmax},
    {IDC_SHOW_GRADING_CURVE, TheoryChart::Grading},
}};

constexpr int kSmallestShare = 60;  // the window may shrink to 60 % of its first size

std::size_t IndexOf(TheoryChart which) { return static_cast<std::size_t>(which); }

}  // namespace

CTheoryCurvesDlg::CTheoryCurvesDlg(calc::SampleTexts texts, QWidget* parent)
    : CDialog(IDD_THEORY_CURVES, ProgramResources(), parent), m_texts(std::move(texts)) {}

const std::vector<MessageEntry>& CTheoryCurvesDlg::GetMessageMap() const {
  static const std::vector<MessageEntry> kMap = [] {
    using D = CTheoryCurvesDlg;
    std::vector<MessageEntry> map = {
        OnClicked(IDC_SAVE_PICTURE, &D::OnSavePicture),
        OnClicked(IDC_EXPORT_REPORT, &D::OnExportReport),
    };
    for (const ChartChoice& choice : kChartChoices) {
      const TheoryChart chart = choice.chart;
      map.push_back(
          {Notify::Clicked, choice.buttonId, [chart](CDialog& d) { static_cast<D&>(d).ShowChart(chart); }});
    }
    return map;
  }();
  return kMap;
}

int CTheoryCurvesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_stack = new QStackedWidget(GetDlgItem(IDC_CURVE_VIEW));
  m_stack->setFocusPolicy(Qt::NoFocus);
  for (TheoryChart which : kTheoryCharts) {
    BuiltChart built = BuildTheoryChart(which, m_texts);
    auto* view = new QChartView(built.chart.release(), m_stack);  // the view owns its chart
    view->setRenderHint(QPainter::Antialiasing);
    view->setFocusPolicy(Qt::NoFocus);
    m_stack->addWidget(view);
    m_views[IndexOf(which)] = view;
    m_titles[IndexOf(which)] = built.title;
    m_notes[IndexOf(which)] = built.notes;
  }
  for (const ChartChoice& choice : kChartChoices) {
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(choice.buttonId)))
      button->setCheckable(true);
  }
  LayOutControls();
  // The framework fits the window to the screen; it may shrink this far.
  setMinimumSize(size() * kSmallestShare / 100);
  ShowChart(TheoryChart::Porosity);
  return 1;
}

// The template gives the first size; from then on layouts keep the chart
// filling the window whatever size the user gives it.
void CTheoryCurvesDlg::LayOutControls() {
  for (const ControlTemplate& control : Template().controls) {
    if (QWidget* widget = GetDlgItem(control.id)) widget->setMinimumSize(widget->size());
  }
  GetDlgItem(IDC_CURVE_VIEW)->setMinimumSize(0, 0);
  const QRect margin = MapDialogRect(7, 7, 4, 4);
  auto* top = new QHBoxLayout;
  for (const ChartChoice& choice : kChartChoices) top->addWidget(GetDlgItem(choice.buttonId));
  top->addStretch(1);
  top->addWidget(GetDlgItem(IDC_SAMPLE_NAME_LABEL), 0, Qt::AlignVCenter);
  top->addWidget(GetDlgItem(IDC_SAMPLE_NAME));
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  for (int id : {IDC_SAVE_PICTURE, IDC_EXPORT_REPORT, IDCANCEL}) bottom->addWidget(GetDlgItem(id));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(margin.x(), margin.y(), margin.x(), margin.y());
  outer->setSpacing(margin.width());
  outer->addLayout(top);
  outer->addWidget(GetDlgItem(IDC_CURVE_VIEW), 1);
  outer->addLayout(bottom);
  auto* inside = new QVBoxLayout(GetDlgItem(IDC_CURVE_VIEW));
  inside->setContentsMargins(1, 1, 1, 1);
  inside->addWidget(m_stack);
}

void CTheoryCurvesDlg::ShowChart(TheoryChart which) {
  m_visible = which;
  m_stack->setCurrentWidget(m_views[IndexOf(which)]);
  for (const ChartChoice& choice : kChartChoices) {
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(choice.buttonId))) {
      button->setChecked(choice.chart == which);
    }
  }
}

QChart* CTheoryCurvesDlg::Chart(TheoryChart which) const { return m_views[IndexOf(which)]->chart(); }

const QStringList& CTheoryCurvesDlg::Notes(TheoryChart which) const { return m_notes[IndexOf(which)]; }

std::string CTheoryCurvesDlg::SuggestedName(const QString& what, const char* suffix) const {
  const QString sample = QString::fromStdString(GetDlgItemText(IDC_SAMPLE_NAME, kWholeText)).trimmed();
  return ((sample.isEmpty() ? QString() : sample + QStringLiteral("-")) + what + QStringLiteral(".") +
          QString::fromLatin1(suffix))
      .toStdString();
}

void CTheoryCurvesDlg::OnSavePicture() {
  const auto path = AfxChooseSaveFile(
      this, {"保存图片", SuggestedName(m_titles[IndexOf(m_visible)], "png"), "PNG 图片 (*.png)", "png"});
  if (!path) return;
  const QPixmap picture = m_views[IndexOf(m_visible)]->grab();
  if (!picture.save(QString::fromStdString(*path), "PNG")) {
    AfxMessageBox("无法保存图片 " + *path + "：该位置不能写入。", MB_ICONWARNING);
  }
}

void CTheoryCurvesDlg::OnExportReport() {
  const auto path = AfxChooseSaveFile(
      this,
      {"导出报告", SuggestedName(QStringLiteral("土壤物理性质计算报告"), "pdf"), "PDF 文件 (*.pdf)", "pdf"});
  if (!path) return;
  const SampleReport report{
      QString::fromStdString(GetDlgItemText(IDC_SAMPLE_NAME, kWholeText)).trimmed().toStdString(),
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString(), m_texts};
  if (const auto failure = WriteSampleReport(report, *path)) AfxMessageBox(*failure, MB_ICONWARNING);
}
