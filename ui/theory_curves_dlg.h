// The 理论曲线 window, template 180: the sample's values against the theory
// in four charts, one shown at a time, saved as a picture or exported with
// the sample's details, inputs and results as a one-page report. The
// texture chart shows the system chosen above it, and for 卡庆斯基制 the
// soil type chosen, which the window gives back. It reads what it is given
// when it opens and changes nothing of the main window.
#pragma once

#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "calc/chain.h"
#include "calc/chart_data.h"
#include "calc/sample_details.h"
#include "calc/texture.h"
#include "framework/cdialog.h"
#include "ui/sample_report.h"
#include "ui/theory_charts.h"

class QAbstractButton;
class QChartView;
class QComboBox;
class QPainter;
class QStackedWidget;

// What 理论曲线 keeps from one opening to the next, for a holder that goes
// before the application object (the main window): the porosity chart's
// view, whose fifty curves are the same for every sample, with the marks
// of the sample it last showed, and the drawer of 导出报告, which keeps
// those curves for the report. Building the curves and laying them out is
// most of an opening; an opening for a sample of the same marks, at the
// window's last size, shows the view as it was left.
struct TheoryCurvesKeep {
  TheoryCurvesKeep();
  ~TheoryCurvesKeep();
  TheoryCurvesKeep(const TheoryCurvesKeep&) = delete;
  TheoryCurvesKeep& operator=(const TheoryCurvesKeep&) = delete;

  // Made at the first 导出报告.
  SampleReportDrawer& ReportDrawer();

  std::unique_ptr<QChartView> porosityView;  // none until first shown, and while a window holds it
  PorosityMarks marked;                      // what its chart is marked for
  BuiltChart built;                          // the title and notes of those marks, no chart
  std::unique_ptr<SampleReportDrawer> reportDrawer;
};

class CTheoryCurvesDlg : public CDialog {
 public:
  // The 样品名称 field opens with the details' name; the report takes the
  // details with the name the field then shows, and the pore-water
  // results when there are any.
  explicit CTheoryCurvesDlg(calc::SampleTexts texts, calc::SampleDetails details = {},
                            std::optional<calc::PoreWaterTexts> poreWater = std::nullopt,
                            calc::KachinskySoilType soilType = calc::kDefaultSoilType, QWidget* parent = nullptr);
  // Gives the porosity view back to the keep it came from.
  ~CTheoryCurvesDlg() override;

  // The window shows the porosity chart from the keep, and leaves it there
  // when it goes; without a keep it builds its own.
  void KeepAcrossOpenings(TheoryCurvesKeep& keep) { m_keep = &keep; }

  // The report states the uncertainty given, when there is one.
  void IncludeUncertainty(std::optional<calc::UncertaintyResults> results) { m_uncertainty = std::move(results); }

  // The scale 卡庆斯基制 classes by: as given, or as last chosen here.
  calc::KachinskySoilType SoilType() const { return m_soilType; }
  // The texture chart's system, 美国制 until another is chosen.
  calc::TextureSystem TextureSystem() const { return m_textureSystem; }

  // The object names of the texture chart's two choosers.
  static constexpr char kSystemChooser[] = "texture-system";
  static constexpr char kSoilTypeChooser[] = "soil-type";

  void ShowChart(TheoryChart which);
  TheoryChart VisibleChart() const { return m_visible; }
  QChart* Chart(TheoryChart which) const;
  const QStringList& Notes(TheoryChart which) const;

  void OnSavePicture();
  void OnExportReport();

 protected:
  int OnInitDialog() override;
  // Enter in the sample name keeps the window open; 关闭 and Escape close it.
  void OnOK() override {}
  const std::vector<MessageEntry>& GetMessageMap() const override;

 private:
  void LayOutControls();
  QAbstractButton* ChartButton(TheoryChart which) const;
  QChartView* View(TheoryChart which) const;
  QChartView* BuiltView(TheoryChart which) const;
  QChartView* KeptPorosityView() const;
  // The texture chart's page, its choosers above where its view goes.
  void MakeTexturePage();
  void ChooseTexture(calc::TextureSystem system, calc::KachinskySoilType soilType);
  // Keeps a chart's title and notes as built.
  void Keep(TheoryChart which, const BuiltChart& built) const;
  std::string SuggestedName(const QString& what, const char* suffix) const;
  QString SampleName() const;

  // The picture 保存图片 writes: the chart shown under a caption line.
  static constexpr int kCaptionPoints = 10;
  static constexpr int kCaptionMargin = 8;
  int CaptionHeight() const;
  QSize PictureSize() const;  // in the screen's pixels
  void DrawPicture(QPainter& painter, const QString& dateTime) const;
  bool SavePng(const QString& path, const QString& dateTime) const;
  bool SaveSvg(const QString& path, const QString& dateTime) const;

  calc::SampleTexts m_texts;
  calc::SampleDetails m_details;
  std::optional<calc::PoreWaterTexts> m_poreWater;
  std::optional<calc::UncertaintyResults> m_uncertainty;
  calc::KachinskySoilType m_soilType;
  TheoryCurvesKeep* m_keep = nullptr;
  calc::TextureSystem m_textureSystem = calc::TextureSystem::Usda;
  QWidget* m_texturePage = nullptr;
  QWidget* m_soilTypeRow = nullptr;  // the soil type's chooser with its label
  TheoryChart m_visible = TheoryChart::Porosity;
  QStackedWidget* m_stack = nullptr;
  // Each chart's view once built, with its title and notes.
  mutable std::array<QChartView*, kTheoryCharts.size()> m_views{};
  mutable std::array<QString, kTheoryCharts.size()> m_titles;
  mutable std::array<QStringList, kTheoryCharts.size()> m_notes;
};
