#include "ui/theory_curves_dlg.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QSvgGenerator>
#include <QtCharts/QChartView>
#include <algorithm>
#include <memory>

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
    {IDC_SHOW_TEXTURE_CHART, TheoryChart::Texture},
}};
// In the charts' order, so that a chart finds its button by its place.
static_assert([] {
  for (std::size_t i = 0; i < kChartChoices.size(); ++i) {
    if (kChartChoices[i].chart != kTheoryCharts[i]) return false;
  }
  return true;
}());

constexpr int kSmallestShare = 60;  // the window may shrink to 60 % of its first size

// A saved PNG is as sharp as print wants it.
constexpr int kPictureDotsPerInch = 300;
constexpr double kMetresPerInch = 0.0254;

std::size_t IndexOf(TheoryChart which) { return static_cast<std::size_t>(which); }

// Keeps a window's activation from a chart's scene. A chart is drawn alike
// in an active window and in an inactive one, but the scene has its items
// drawn again when told, after the window's first paint: a kept view
// shown in a new window would be painted twice before the user sees it.
class ActivationFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
  }
};

// A chart's view, owning the chart.
QChartView* ChartView(QChart* chart, QWidget* parent) {
  auto* view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  view->setFocusPolicy(Qt::NoFocus);
  view->scene()->installEventFilter(new ActivationFilter(view->scene()));
  return view;
}

template <class T, std::size_t N>
int PlaceOf(const std::array<T, N>& list, T value) {
  return static_cast<int>(std::find(list.begin(), list.end(), value) - list.begin());
}

// A chooser of the list's names, with its label, in a row.
QComboBox* AddChooser(QWidget* parent, QHBoxLayout* row, const QString& label, const char* objectName,
                      const QStringList& names, int current) {
  auto* text = new QLabel(label, parent);
  auto* chooser = new QComboBox(parent);
  chooser->setObjectName(QString::fromLatin1(objectName));
  chooser->setAccessibleName(label);
  chooser->addItems(names);
  chooser->setCurrentIndex(current);
  text->setBuddy(chooser);
  row->addWidget(text);
  row->addWidget(chooser);
  return chooser;
}

}  // namespace

CTheoryCurvesDlg::CTheoryCurvesDlg(calc::SampleTexts texts, calc::SampleDetails details,
                                   std::optional<calc::PoreWaterTexts> poreWater,
                                   calc::KachinskySoilType soilType, QWidget* parent)
    : CDialog(IDD_THEORY_CURVES, ProgramResources(), parent),
      m_texts(std::move(texts)),
      m_details(std::move(details)),
      m_poreWater(std::move(poreWater)),
      m_soilType(soilType) {}

CTheoryCurvesDlg::~CTheoryCurvesDlg() {
  QChartView* porosity = m_views[IndexOf(TheoryChart::Porosity)];
  if (m_keep == nullptr || porosity == nullptr) return;
  m_stack->removeWidget(porosity);
  porosity->setParent(nullptr);  // hidden, and no longer the window's to delete
  m_keep->porosityView.reset(porosity);
}

TheoryCurvesKeep::TheoryCurvesKeep() = default;
TheoryCurvesKeep::~TheoryCurvesKeep() = default;

SampleReportDrawer& TheoryCurvesKeep::ReportDrawer() {
  if (reportDrawer == nullptr) reportDrawer = std::make_unique<SampleReportDrawer>();
  return *reportDrawer;
}

const std::vector<MessageEntry>& CTheoryCurvesDlg::GetMessageMap() const {
  using D = CTheoryCurvesDlg;
  static const std::vector<MessageEntry> kMap = {
      OnClicked(IDC_SAVE_PICTURE, &D::OnSavePicture),
      OnClicked(IDC_EXPORT_REPORT, &D::OnExportReport),
  };
  return kMap;
}

int CTheoryCurvesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_stack = new QStackedWidget(GetDlgItem(IDC_CURVE_VIEW));
  m_stack->setFocusPolicy(Qt::NoFocus);
  // A chart shows as its button becomes checked, however it does: a click,
  // a key, or a screen reader's toggle, which checks without clicking. The
  // group keeps one button checked, the shown chart's.
  auto* group = new QButtonGroup(this);
  for (const ChartChoice& choice : kChartChoices) {
    QAbstractButton* button = ChartButton(choice.chart);
    button->setCheckable(true);
    group->addButton(button);
    const TheoryChart chart = choice.chart;
    connect(button, &QAbstractButton::toggled, this, [this, chart](bool checked) {
      if (checked) RunGuarded([&] { ShowChart(chart); });
    });
  }
  MakeTexturePage();
  LayOutControls();
  SetDlgItemText(IDC_SAMPLE_NAME, m_details.name);
  ShowChart(TheoryChart::Porosity);
  // The framework fits the window to the screen; it may shrink this far,
  // and never so far that a control leaves the window.
  setMinimumSize((size() * kSmallestShare / 100).expandedTo(layout()->minimumSize()));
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

void CTheoryCurvesDlg::MakeTexturePage() {
  m_texturePage = new QWidget(m_stack);
  m_texturePage->hide();  // until its chart is first shown and the stack takes it
  auto* choosers = new QHBoxLayout;
  QStringList systems;
  for (calc::TextureSystem system : calc::kTextureSystems) systems << QString::fromUtf8(calc::TextureSystemName(system));
  QComboBox* system = AddChooser(m_texturePage, choosers, QStringLiteral("质地制"), kSystemChooser, systems,
                                 PlaceOf(calc::kTextureSystems, m_textureSystem));
  m_soilTypeRow = new QWidget(m_texturePage);
  auto* soilRow = new QHBoxLayout(m_soilTypeRow);
  soilRow->setContentsMargins(0, 0, 0, 0);
  QStringList soilTypes;
  for (calc::KachinskySoilType type : calc::kKachinskySoilTypes) soilTypes << QString::fromUtf8(calc::SoilTypeName(type));
  QComboBox* soilType = AddChooser(m_soilTypeRow, soilRow, QStringLiteral("土壤类型"), kSoilTypeChooser, soilTypes,
                                   PlaceOf(calc::kKachinskySoilTypes, m_soilType));
  m_soilTypeRow->setVisible(m_textureSystem == calc::TextureSystem::Kachinsky);
  choosers->addWidget(m_soilTypeRow);
  choosers->addStretch(1);
  auto* page = new QVBoxLayout(m_texturePage);
  page->setContentsMargins(4, 4, 4, 0);
  page->addLayout(choosers);
  connect(system, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    RunGuarded([&] { ChooseTexture(calc::kTextureSystems[static_cast<std::size_t>(index)], m_soilType); });
  });
  connect(soilType, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    RunGuarded([&] { ChooseTexture(m_textureSystem, calc::kKachinskySoilTypes[static_cast<std::size_t>(index)]); });
  });
}

// A chart is built when first shown or asked for: opening the window builds
// and lays out only the one it shows.
QChartView* CTheoryCurvesDlg::View(TheoryChart which) const {
  QChartView*& view = m_views[IndexOf(which)];
  if (view != nullptr) return view;
  view = which == TheoryChart::Porosity && m_keep != nullptr ? KeptPorosityView() : BuiltView(which);
  if (which == TheoryChart::Texture) {
    m_texturePage->layout()->addWidget(view);
    m_stack->addWidget(m_texturePage);
  } else {
    m_stack->addWidget(view);
  }
  return view;
}

QChartView* CTheoryCurvesDlg::BuiltView(TheoryChart which) const {
  BuiltChart built = BuildTheoryChart(which, m_texts, {m_textureSystem, m_soilType});
  Keep(which, built);
  return ChartView(built.chart.release(), m_stack);
}

// The keep's view, its chart marked again only when this sample's marks
// differ from those it shows: the chart is MarkPorosityCurves's for the
// marks it was last given, whatever sample gave them.
QChartView* CTheoryCurvesDlg::KeptPorosityView() const {
  TheoryCurvesKeep& keep = *m_keep;
  const PorosityMarks marks = PorosityMarksOf(m_texts);
  if (keep.porosityView == nullptr) {
    keep.porosityView.reset(ChartView(PorosityCurvesChart().release(), m_stack));
  } else if (keep.marked == marks) {
    Keep(TheoryChart::Porosity, keep.built);
    return keep.porosityView.release();
  }
  BuiltChart built = MarkPorosityCurves(*keep.porosityView->chart(), m_texts);
  Keep(TheoryChart::Porosity, built);
  keep.marked = marks;
  keep.built = std::move(built);
  return keep.porosityView.release();
}

void CTheoryCurvesDlg::Keep(TheoryChart which, const BuiltChart& built) const {
  m_titles[IndexOf(which)] = built.title;
  m_notes[IndexOf(which)] = built.notes;
}

// The texture chart drawn again for the choice, in the view it had.
void CTheoryCurvesDlg::ChooseTexture(calc::TextureSystem system, calc::KachinskySoilType soilType) {
  m_textureSystem = system;
  m_soilType = soilType;
  m_soilTypeRow->setVisible(system == calc::TextureSystem::Kachinsky);
  QChartView* view = m_views[IndexOf(TheoryChart::Texture)];
  if (view == nullptr) return;  // drawn with the choice once shown
  BuiltChart built = BuildTheoryChart(TheoryChart::Texture, m_texts, {system, soilType});
  Keep(TheoryChart::Texture, built);
  const std::unique_ptr<QChart> old(view->chart());  // the view lets go of its chart, not deletes it
  view->setChart(built.chart.release());
}

void CTheoryCurvesDlg::ShowChart(TheoryChart which) {
  m_visible = which;
  QChartView* view = View(which);
  m_stack->setCurrentWidget(which == TheoryChart::Texture ? m_texturePage : view);
  ChartButton(which)->setChecked(true);  // the group unchecks the others
}

QAbstractButton* CTheoryCurvesDlg::ChartButton(TheoryChart which) const {
  return static_cast<QAbstractButton*>(GetDlgItem(kChartChoices[IndexOf(which)].buttonId));
}

QChart* CTheoryCurvesDlg::Chart(TheoryChart which) const { return View(which)->chart(); }

const QStringList& CTheoryCurvesDlg::Notes(TheoryChart which) const {
  View(which);
  return m_notes[IndexOf(which)];
}

std::string CTheoryCurvesDlg::SuggestedName(const QString& what, const char* suffix) const {
  const QString sample = SampleName();
  return ((sample.isEmpty() ? QString() : sample + QStringLiteral("-")) + what + QStringLiteral(".") +
          QString::fromLatin1(suffix))
      .toStdString();
}

QString CTheoryCurvesDlg::SampleName() const {
  return QString::fromStdString(GetDlgItemText(IDC_SAMPLE_NAME, kWholeText)).trimmed();
}

// The chart shown, at its size on the screen, under a line that names the
// sample and the date: the picture stays telling once it leaves the window.
void CTheoryCurvesDlg::DrawPicture(QPainter& painter, const QString& dateTime) const {
  const QChartView* view = m_views[IndexOf(m_visible)];
  const QSize chart = view->viewport()->size();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRect(QPoint(0, 0), PictureSize()), Qt::white);
  painter.setFont(ChartFont(kCaptionPoints));
  painter.setPen(Qt::black);
  const QString name = SampleName().isEmpty() ? QStringLiteral("（未填写）") : SampleName();
  const QRect caption(kCaptionMargin, 0, chart.width() - 2 * kCaptionMargin, CaptionHeight());
  painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("样品名称：") + name);
  painter.drawText(caption, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("日期时间：") + dateTime);
  // The scene again, not the screen's pixels: drawn afresh at the painter's scale.
  view->scene()->render(&painter, QRectF(QPointF(0, CaptionHeight()), QSizeF(chart)),
                        view->mapToScene(view->viewport()->rect()).boundingRect());
}

int CTheoryCurvesDlg::CaptionHeight() const {
  return QFontMetrics(ChartFont(kCaptionPoints), m_views[IndexOf(m_visible)]).height() * 2;
}

QSize CTheoryCurvesDlg::PictureSize() const {
  return m_views[IndexOf(m_visible)]->viewport()->size() + QSize(0, CaptionHeight());
}

// A PNG of 300 dots per inch for the picture's size on the screen, that
// resolution recorded in the file.
bool CTheoryCurvesDlg::SavePng(const QString& path, const QString& dateTime) const {
  const qreal scale = qreal(kPictureDotsPerInch) / m_views[IndexOf(m_visible)]->logicalDpiX();
  QImage image((QSizeF(PictureSize()) * scale).toSize(), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.scale(scale, scale);
  DrawPicture(painter, dateTime);
  painter.end();
  // Recorded once drawn: while drawing, the image keeps the screen's
  // resolution, so that the caption's points are the screen's as the chart's.
  image.setDotsPerMeterX(qRound(kPictureDotsPerInch / kMetresPerInch));
  image.setDotsPerMeterY(qRound(kPictureDotsPerInch / kMetresPerInch));
  return image.save(path, "PNG");
}

bool CTheoryCurvesDlg::SaveSvg(const QString& path, const QString& dateTime) const {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(PictureSize());
  svg.setViewBox(QRect(QPoint(0, 0), PictureSize()));
  svg.setResolution(m_views[IndexOf(m_visible)]->logicalDpiX());
  svg.setTitle(m_titles[IndexOf(m_visible)]);
  svg.setDescription(SampleName());
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  DrawPicture(painter, dateTime);
  return painter.end() && QFileInfo(path).size() > 0;
}

void CTheoryCurvesDlg::OnSavePicture() {
  const auto path =
      AfxChooseSaveFile(this, {"保存图片", SuggestedName(m_titles[IndexOf(m_visible)], "png"),
                               "PNG 图片 (*.png);;SVG 图片 (*.svg)", "png"});
  if (!path) return;
  const QString file = QString::fromStdString(*path);
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
    AfxMessageBox("无法保存图片 " + *path + "：只能保存为 .png 或 .svg 文件。", MB_ICONWARNING);
    return;
  }
  const QString dateTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  const bool saved = suffix == QLatin1String("svg") ? SaveSvg(file, dateTime) : SavePng(file, dateTime);
  if (!saved) AfxMessageBox("无法保存图片 " + *path + "：该位置不能写入。", MB_ICONWARNING);
}

void CTheoryCurvesDlg::OnExportReport() {
  // A report states results; without u the chain was not run to its end.
  if (QString::fromStdString(m_texts.permeability).trimmed().isEmpty()) {
    AfxMessageBox("没有可导出的结果：请先完成计算，得到土壤渗透率 u 后再导出报告。", MB_ICONWARNING);
    return;
  }
  const auto path = AfxChooseSaveFile(
      this,
      {"导出报告", SuggestedName(QStringLiteral("土壤物理性质计算报告"), "pdf"), "PDF 文件 (*.pdf)", "pdf"});
  if (!path) return;
  SampleReport report;
  report.details = m_details;
  report.details.name = SampleName().toStdString();
  report.dateTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
  report.texts = m_texts;
  report.poreWater = m_poreWater;
  report.uncertainty = m_uncertainty;
  report.soilType = m_soilType;
  report.fileName = QFileInfo(QString::fromStdString(*path)).fileName().toStdString();
  const auto failure =
      m_keep != nullptr ? WriteSampleReport(m_keep->ReportDrawer(), report, *path) : WriteSampleReport(report, *path);
  if (failure) AfxMessageBox(*failure, MB_ICONWARNING);
}
