// What a lab records of a sample beside its measurements.
#include "calc/sample_details.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using calc::SampleDetails;

TEST(ParseDepth, TakesPlainDecimalsOnly) {
  struct Row {
    const char* meaning;
    const char* text;
    std::optional<double> depth;
  };
  const Row rows[] = {
      {"whole centimetres", "10", 10},
      {"a decimal", "2.5", 2.5},
      {"blanks around it", " 40\t", 40},
      {"an organic layer above the surface", "-5", -5},
      {"a plus sign", "+20", 20},
      {"a point without leading digits", ".5", 0.5},
      {"letters", "abc", std::nullopt},
      {"a unit typed with it", "10cm", std::nullopt},
      {"two points", "1.2.3", std::nullopt},
      {"a lone point", ".", std::nullopt},
      {"a lone sign", "-", std::nullopt},
      {"a decimal comma", "2,5", std::nullopt},
      {"an exponent", "1e2", std::nullopt},
      {"blank inside", "1 0", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    EXPECT_EQ(calc::ParseDepth(row.text), row.depth);
  }
}

TEST(ParseSamplingDate, TakesRealDaysInTheFormsLabsWrite) {
  struct Row {
    const char* meaning;
    const char* text;
    const char* iso;  // nullptr: no date
  };
  const Row rows[] = {
      {"ISO form", "2026-12-21", "2026-12-21"},
      {"slashes, one-digit month and day", "2026/3/5", "2026-03-05"},
      {"points", "2026.03.05", "2026-03-05"},
      {"a leap day", "2024-02-29", "2024-02-29"},
      {"no leap day in a common year", "2026-02-29", nullptr},
      {"a day the month lacks", "2026-04-31", nullptr},
      {"month thirteen", "2026-13-01", nullptr},
      {"day zero", "2026-01-00", nullptr},
      {"two-digit year", "26-12-21", nullptr},
      {"mixed marks", "2026-12/21", nullptr},
      {"a time after it", "2026-12-21 10:00", nullptr},
      {"words", "昨天", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    const auto date = calc::ParseSamplingDate(row.text);
    if (row.iso == nullptr) {
      EXPECT_FALSE(date.has_value());
    } else {
      ASSERT_TRUE(date.has_value());
      EXPECT_EQ(calc::IsoDateText(*date), row.iso);
    }
  }
}

TEST(CheckSampleDetails, NamesTheFirstFaultInPlainWords) {
  struct Row {
    const char* meaning;
    SampleDetails typed;
    const char* fault;
    calc::DetailField field;
  };
  const Row rows[] = {
      {"a depth that is no number", {"A-3", "abc", "10", "", "", "", "", ""}, "上界深度不是数字：abc", calc::DetailField::TopDepth},
      {"a bottom that is no number", {"A-3", "0", "1O", "", "", "", "", ""}, "下界深度不是数字：1O", calc::DetailField::BottomDepth},
      {"the top below the bottom", {"A-3", "20", "10", "", "", "", "", ""},
       "上界深度 20 cm 在下界深度 10 cm 之下：上界应浅于下界", calc::DetailField::TopDepth},
      {"an impossible date", {"A-3", "0", "10", "2026-02-30", "", "", "", ""}, "采样日期不是有效的日期：2026-02-30",
       calc::DetailField::SamplingDate},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    const calc::CheckedDetails checked = calc::CheckSampleDetails(row.typed);
    EXPECT_FALSE(checked.details.has_value());
    EXPECT_EQ(checked.fault, row.fault);
    EXPECT_EQ(checked.field, row.field);
  }
}

TEST(CheckSampleDetails, KeepsWhatIsTypedWithoutBlanksAndTheDateInIsoForm) {
  const calc::CheckedDetails checked =
      calc::CheckSampleDetails({" A-3 ", "0", " 10", "2026/3/5", "王工 ", "  雨后采样", " P1", "Bt "});
  ASSERT_TRUE(checked.details.has_value());
  EXPECT_EQ(checked.fault, "");
  const SampleDetails& d = *checked.details;
  EXPECT_EQ(d.name, "A-3");
  EXPECT_EQ(d.topDepth, "0");
  EXPECT_EQ(d.bottomDepth, "10");
  EXPECT_EQ(d.samplingDate, "2026-03-05");
  EXPECT_EQ(d.operatorName, "王工");
  EXPECT_EQ(d.remark, "雨后采样");
  EXPECT_EQ(d.profile, "P1");
  EXPECT_EQ(d.horizon, "Bt");

  // Equal depths and nothing at all are both taken.
  EXPECT_TRUE(calc::CheckSampleDetails({"", "10", "10", "", "", "", "", ""}).details.has_value());
  EXPECT_TRUE(calc::CheckSampleDetails({}).details.has_value());
}

TEST(CurrentSampleText, SaysWhichSampleTheResultsBelongTo) {
  struct Row {
    const char* meaning;
    SampleDetails details;
    const char* text;
  };
  const Row rows[] = {
      {"name and both depths", {"A-3", "0", "10", "", "", "", "", ""}, "样品：A-3，0–10 cm"},
      {"name only", {"A-3", "", "", "", "", "", "", ""}, "样品：A-3"},
      {"top only", {"A-3", "20", "", "", "", "", "", ""}, "样品：A-3，上界 20 cm"},
      {"bottom only", {"A-3", "", "40", "", "", "", "", ""}, "样品：A-3，下界 40 cm"},
      {"depths without a name", {"", "0", "10", "", "", "", "", ""}, "样品：（未命名），0–10 cm"},
      {"nothing given yet", {"", "", "", "2026-12-21", "王工", "", "", ""}, "样品：未填写"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    EXPECT_EQ(calc::CurrentSampleText(row.details), row.text);
  }
}

}  // namespace
