// The main calculator window, template 102.
#pragma once

#include <QIcon>
#include <QPointer>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "calc/chain.h"
#include "calc/chart_data.h"
#include "calc/composition.h"
#include "calc/sample_details.h"
#include "calc/texture.h"
#include "calc/uncertainty.h"
#include "framework/cdialog.h"
#include "store/workbook_statements.h"
#include "ui/theory_curves_dlg.h"

class CUserGuideDlg;

class CMainCalcDlg : public CDialog {
 public:
  explicit CMainCalcDlg(QWidget* parent = nullptr);
  // The window makes both workbooks' tables as it opens. The program starts
  // making them before it builds the window, so that the disk's waits pass
  // while the window is built; the window then waits for that making
  // where it would have made them.
  explicit CMainCalcDlg(std::future<void> tablesBeingMade, QWidget* parent = nullptr);

  // Button handlers of the calculator chain.
  void OnCalcPorosity();
  void OnCalcCoefficientA();
  void OnCalcPermeableShare();
  void OnCalcCompositionSum();
  void OnCalcPermeability();

  // The two workbooks. The creations are silent; the experiment row and
  // its run log row, stored together, tell why they were not stored.
  static void CreateExperimentTable();
  static void CreateGridTable();
  static void CreateTables();  // the experiment workbook's, then the grid's
  static RecordedRun AppendExperimentRow(const std::string& label, double porosity, double coefficientA,
                                         double permeableShare, double compositionSum, double permeability,
                                         const std::vector<std::string>& logTexts);

  int RunCount() const { return m_runCount; }
  QIcon OnQueryDragIcon() const { return m_hIcon; }

 protected:
  int OnInitDialog() override;
  void OnSysCommand(unsigned id, long param) override;
  void OnPaint(QPainter& dc) override;
  const std::vector<MessageEntry>& GetMessageMap() const override;

 private:
  void OnNothing() {}
  void OnChangeEpsilon();
  void OnChangeBeta();
  void OnChangeLambdaIj();
  void OnChangeCompositionSum();
  void OnFormulaNotes();
  void OnReferenceChart();
  void OnPoreWater();
  void OnTheoryCurves();
  void OnAbout();
  void OnBatch();
  void OnUserGuide();
  void OnSampleDetails();
  void OnUncertainty();
  calc::ChainInput FieldsInput() const;
  std::optional<calc::UncertaintyResults> UncertaintyOfFields() const;
  calc::SampleTexts ShownTexts() const;
  std::vector<std::string> RunLogTexts(const std::string& label) const;
  void CheckNumericField(int id);
  void ShowCompositionHint(const calc::CompositionTotal& total);
  void MirrorClassPercent(int index);
  void ClearFields(int buttonId);
  void SearchStructureCombination(double k);
  void WriteStartValues();
  void ReportUnwritableFolder();

  QIcon m_hIcon;
  std::future<void> m_tablesBeingMade;  // not valid: the window makes them itself
  QPointer<CUserGuideDlg> m_guide;  // one guide window, kept open beside the calculator
  int m_runCount = 0;
  // The sample the results belong to, until the user changes it; not kept
  // past the run of the program.
  calc::SampleDetails m_sampleDetails;
  // The pore-water window's results as it last closed, all nine filled, for
  // the report; none when it has not been run in this launch.
  std::optional<calc::PoreWaterTexts> m_poreWater;
  // The scale 卡庆斯基制 classes by, as last chosen in 理论曲线, for this
  // session's charts, reports and batches.
  calc::KachinskySoilType m_soilType = calc::kDefaultSoilType;
  // The 不确定度分析 window's last results in this launch, with the inputs
  // they were computed for: the report takes them while the fields hold
  // those inputs.
  struct KeptUncertainty {
    calc::ChainInput sample;
    calc::UncertaintyResults results;
  };
  std::optional<KeptUncertainty> m_uncertainty;
  // What 理论曲线 keeps between its openings, gone with the window.
  TheoryCurvesKeep m_theoryCurvesKept;
};
