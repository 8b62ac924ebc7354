// The one-page A4 report of a soil profile: a sketch of its layers by depth
// coloured by their texture class (美国制) with a key of the classes, K%,
// λij and u (on a logarithmic axis) against depth as step lines, the
// table of the layers, the profile's figures with why any is missing, and
// the gaps and overlaps between its layers; the same page, fonts, title
// and footer as a sample's report.
#pragma once

#include <string>
#include <vector>

#include "calc/profile.h"
#include "calc/profile_report_data.h"
#include "ui/sample_report.h"

struct ProfileReport {
  std::string name;      // the profile's
  std::string dateTime;  // printed as given
  std::vector<calc::ProfileReportLayer> layers;  // in the order of the samples
  calc::ProfileFigures figures;
  std::string fileName;  // the report's own, for its footer
};

// Needs a QApplication (the offscreen platform will do), and its thread.
ReportPdf ProfileReportPdf(const ProfileReport& report);
