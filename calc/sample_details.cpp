// What a lab records of a sample beside its measurements.
#include "calc/sample_details.h"

#include <charconv>
#include <cstdio>

#include "base/text.h"

namespace calc {
namespace {

using base::WithoutBlanks;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, 1..most of them.
std::optional<unsigned> Digits(std::string_view text, std::size_t most) {
  if (text.empty() || text.size() > most) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<double> ParseDepth(std::string_view text) {
  text = WithoutBlanks(text);
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) rest.remove_prefix(1);
  const std::size_t point = rest.find('.');
  const std::string_view whole = rest.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : rest.substr(point + 1);
  const auto allDigits = [](std::string_view part) {
    for (char c : part) {
      if (!IsDigit(c)) return false;
    }
    return true;
  };
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
  // from_chars takes no "+"; the digits were checked above.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::chrono::year_month_day> ParseSamplingDate(std::string_view text) {
  text = WithoutBlanks(text);
  const std::size_t first = text.find_first_of("-/.");
  if (first == std::string_view::npos) return std::nullopt;
  const char mark = text[first];
  const std::size_t second = text.find(mark, first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto year = Digits(text.substr(0, first), 4);
  const auto month = Digits(text.substr(first + 1, second - first - 1), 2);
  const auto day = Digits(text.substr(second + 1), 2);
  if (!year || !month || !day || text.substr(0, first).size() != 4) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(*month), std::chrono::day(*day)};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string IsoDateText(const std::chrono::year_month_day& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

CheckedDetails CheckSampleDetails(const SampleDetails& typed) {
  SampleDetails details{std::string(WithoutBlanks(typed.name)),
                        std::string(WithoutBlanks(typed.topDepth)),
                        std::string(WithoutBlanks(typed.bottomDepth)),
                        std::string(WithoutBlanks(typed.samplingDate)),
                        std::string(WithoutBlanks(typed.operatorName)),
                        std::string(WithoutBlanks(typed.remark)),
                        std::string(WithoutBlanks(typed.profile)),
                        std::string(WithoutBlanks(typed.horizon))};
  std::optional<double> top, bottom;
  if (!details.topDepth.empty() && !(top = ParseDepth(details.topDepth))) {
    return {std::nullopt, "上界深度不是数字：" + details.topDepth, DetailField::TopDepth};
  }
  if (!details.bottomDepth.empty() && !(bottom = ParseDepth(details.bottomDepth))) {
    return {std::nullopt, "下界深度不是数字：" + details.bottomDepth, DetailField::BottomDepth};
  }
  if (top && bottom && *top > *bottom) {
    return {std::nullopt, "上界深度 " + details.topDepth + " cm 在下界深度 " + details.bottomDepth +
                              " cm 之下：上界应浅于下界",
            DetailField::TopDepth};
  }
  if (!details.samplingDate.empty()) {
    const auto date = ParseSamplingDate(details.samplingDate);
    if (!date) {
      return {std::nullopt, "采样日期不是有效的日期：" + details.samplingDate, DetailField::SamplingDate};
    }
    details.samplingDate = IsoDateText(*date);
  }
  return {std::move(details), {}, DetailField::None};
}

std::string DepthRangeText(const SampleDetails& details) {
  const bool top = !details.topDepth.empty();
  const bool bottom = !details.bottomDepth.empty();
  if (top && bottom) return details.topDepth + "–" + details.bottomDepth + " cm";
  if (top) return "上界 " + details.topDepth + " cm";
  if (bottom) return "下界 " + details.bottomDepth + " cm";
  return {};
}

std::string CurrentSampleText(const SampleDetails& details) {
  const std::string depths = DepthRangeText(details);
  if (details.name.empty() && depths.empty()) return "样品：未填写";
  std::string text = "样品：" + (details.name.empty() ? std::string("（未命名）") : details.name);
  if (!depths.empty()) text += "，" + depths;
  return text;
}

}  // namespace calc
