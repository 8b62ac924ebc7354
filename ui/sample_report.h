// The one-page A4 report of a sample, as a lab files it: the program and
// when it was made, the sample's details, its inputs, its results as the
// main window shows them (u also in other units), the method and its
// constants, the pore-water results when there are any, the texture class
// in the four systems with the grading figures, the three theoretical-curve
// charts and a footer; a PDF whose text is real text in
// embedded Chinese fonts, readable printed in black and white.
#pragma once

#include <QByteArray>
#include <memory>
#include <optional>
#include <string>

#include "calc/chain.h"
#include "calc/chart_data.h"
#include "calc/sample_details.h"
#include "calc/texture.h"
#include "calc/uncertainty.h"

struct SampleReport {
  calc::SampleDetails details;  // any of them may be empty
  std::string dateTime;         // printed as given, e.g. "2026-12-21 01:30"
  calc::SampleTexts texts;
  // The pore-water results, when that window was run or the samples give a
  // saturated water capacity.
  std::optional<calc::PoreWaterTexts> poreWater;
  std::string fileName;  // the report's own, for its footer
  calc::KachinskySoilType soilType = calc::kDefaultSoilType;  // the scale 卡庆斯基制 classes by
  // The measurement uncertainty, when it was computed for these inputs.
  std::optional<calc::UncertaintyResults> uncertainty;
};

// The report's PDF, or what failed in drawing it.
struct ReportPdf {
  QByteArray bytes;
  std::optional<std::string> failure;
};

struct ReportCharts;

// Draws reports into memory, so that its caller decides where and how each
// file is placed; the page's three charts, with what every report shares
// (the porosity chart's fifty curves, the Kmax table), are built once for
// the reports it draws, and again only where a page gives a chart another
// size. Needs a QApplication (the offscreen platform will do) for as long
// as it lives, and its thread.
class SampleReportDrawer {
 public:
  SampleReportDrawer();
  ~SampleReportDrawer();
  SampleReportDrawer(const SampleReportDrawer&) = delete;
  SampleReportDrawer& operator=(const SampleReportDrawer&) = delete;

  ReportPdf Draw(const SampleReport& report);

 private:
  std::unique_ptr<ReportCharts> m_charts;
};

// One report, drawn by a drawer of its own.
ReportPdf SampleReportPdf(const SampleReport& report);

// Writes the report to path (UTF-8), replacing the file only once the whole
// page is written; for a file the user chose in a dialog. Returns nullopt
// when written, else a sentence saying what failed. Drawn by the drawer
// given, or by one of its own.
std::optional<std::string> WriteSampleReport(SampleReportDrawer& drawer, const SampleReport& report,
                                             const std::string& path);
std::optional<std::string> WriteSampleReport(const SampleReport& report, const std::string& path);
