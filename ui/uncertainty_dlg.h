// The 不确定度分析 window, template 200: the Monte Carlo uncertainty of the
// sample the main window's fields hold, with the standard uncertainties,
// the replicates of either density, M and the seed, remembered between
// launches but for the seed. 计算 runs on every core off the window's
// thread, the window going on; 取消, or closing the window, stops the run
// and waits for it. It changes nothing of the main window and records
// nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <future>
#include <optional>

#include "calc/chain.h"
#include "calc/chart_data.h"
#include "calc/uncertainty.h"
#include "framework/cdialog.h"

class QChart;
class QChartView;
class QProgressBar;
class QTableWidget;
class QTimer;

class CUncertaintyDlg : public CDialog {
 public:
  // Over the sample as the main window's fields hold it; its densities are
  // ones the chain takes.
  explicit CUncertaintyDlg(calc::ChainInput sample, QWidget* parent = nullptr);
  // A run still going is stopped and waited for.
  ~CUncertaintyDlg() override;

  bool Running() const { return m_run.valid(); }
  // The last run's results; none before one finished, after a cancel and
  // while one goes on.
  const std::optional<calc::UncertaintyResults>& Results() const { return m_results; }
  QTableWidget* Table() const { return m_table; }
  // u's histogram with the interval's ends and the value marked; none
  // without results.
  QChart* Histogram() const;

  void OnCompute();
  void OnStop();

 protected:
  int OnInitDialog() override;
  // Enter presses 计算; the window closes by 关闭, Escape or its close box.
  void OnOK() override {}
  void OnCancel() override;
  const std::vector<MessageEntry>& GetMessageMap() const override;

 private:
  std::optional<calc::UncertaintyInput> ReadInput();
  void ShowUsedValues();
  void StopAndWait();
  void Poll();
  void ShowRunning(bool running);
  void ShowResults();
  void ClearResults();

  calc::ChainInput m_sample;
  std::optional<calc::UncertaintyResults> m_results;
  calc::SampleTexts m_runTexts;  // the chain on the inputs of the run shown or going on
  std::future<calc::UncertaintyOutcome> m_run;  // not valid when no run goes on
  std::atomic<std::size_t> m_done{0};
  std::atomic<bool> m_stop{false};
  QTimer* m_poll = nullptr;
  QProgressBar* m_progress = nullptr;
  QTableWidget* m_table = nullptr;
  QChartView* m_histogram = nullptr;
};
