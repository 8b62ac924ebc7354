// What a lab records of a sample beside its measurements: its name, the
// layer's depths, when and by whom it was taken. Kept as typed, checked in
// one place for the window and the batch alike.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace calc {

struct SampleDetails {
  std::string name;
  std::string topDepth;     // cm below the surface, as typed; empty when not given
  std::string bottomDepth;  // cm
  std::string samplingDate; // yyyy-mm-dd; empty when not given
  std::string operatorName;
  std::string remark;
  // The soil profile the layer was sampled from and its horizon (A, Bt…),
  // as given; the batch takes a profile's layers together.
  std::string profile;
  std::string horizon;
};

// A depth as typed: a plain decimal number (a sign, digits, at most one
// point), blanks around it allowed. Depths above the surface are negative,
// as some horizon notations give an organic layer, and are taken.
std::optional<double> ParseDepth(std::string_view text);

// A date as a lab writes it: year, month and day joined by "-", "/" or ".",
// month and day with one or two digits ("2026-12-21", "2026/3/5"); a day
// that the month lacks is no date.
std::optional<std::chrono::year_month_day> ParseSamplingDate(std::string_view text);

// yyyy-mm-dd.
std::string IsoDateText(const std::chrono::year_month_day& date);

// The details as they are stored: blanks around each text taken off, the
// date written as yyyy-mm-dd; or the first fault, in plain words that name
// the field ("上界深度不是数字：abc"), and that field.
enum class DetailField { None, TopDepth, BottomDepth, SamplingDate };
struct CheckedDetails {
  std::optional<SampleDetails> details;
  std::string fault;
  DetailField field = DetailField::None;
};
CheckedDetails CheckSampleDetails(const SampleDetails& typed);

// The layer's depths as a range, "0–10 cm"; "上界 0 cm" or "下界 10 cm"
// when one bound is given; empty when neither is.
std::string DepthRangeText(const SampleDetails& details);

// Which sample the results belong to, for the menu bar's right end:
// "样品：A-3，0–10 cm"; "样品：未填写" before any details are given.
std::string CurrentSampleText(const SampleDetails& details);

}  // namespace calc
