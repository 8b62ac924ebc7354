// The grading curve read exactly, and the figures a grain-size report gives
// from it: d10, d30, d50, d60, Cu, Cc, physical clay and 石砾.
//
// The curve is known at the class boundaries only (kClassBoundariesMm,
// 0.001 to 1.0 mm). Between two boundaries it is read linearly in log10 of
// the diameter; beyond them it is never extended: a diameter finer than
// 0.001 mm is shown as "<0.001", one coarser than 1.0 mm as ">1.0", and a
// figure that needs such a diameter as "未定".
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "calc/chart_data.h"
#include "calc/composition.h"

namespace calc {

// The nine class percentages in position order, fine ("<0.001mm", index 0)
// to coarse (">1.0mm", index 8), in double precision.
using ClassPercents = std::array<double, kSizeClasses>;

// Positions of the classes the figures name.
inline constexpr std::size_t kGravelClass = kSizeClasses - 1;  // ">1.0mm"
inline constexpr std::size_t kPhysicalClayClasses = 3;         // the three finer than 0.01 mm

// The class-percentage texts (coarse to fine, as the window lists them) read
// as the window's fields read them (at most kFieldBytes bytes, C atof), in
// position order.
ClassPercents ClassPercentsOf(const std::array<std::string, kSizeClasses>& coarseToFine);

// Differences smaller than this many percentage points are rounding of sums
// and quotients, not a property of the sample: a total within it of 100
// adds up, a fraction within it of a class limit lies on the limit.
inline constexpr double kRoundingPercent = 1e-9;

struct GradingCurve {
  ClassPercents given{};                         // the nine percentages as given
  ClassPercents shares{};                        // each class in % of the nine's total
  std::array<double, kSizeClasses - 1> finer{};  // % finer than kClassBoundariesMm[k]
  double total = 0;                              // the nine percentages as given, added up
  double fineEarthGiven = 0;                     // the eight finer than 1.0 mm as given, added up
  bool relative = false;  // they did not add up to 100 and are taken relative to their total
};

// nullopt when a percentage is negative or not finite, or all are 0: then
// there is no curve to read.
std::optional<GradingCurve> GradingCurveOf(const ClassPercents& percents);

// The 提示 on the curve: why there is none, or that the percentages were
// taken relative to their total; empty when they add up to 100.
std::string GradingHint(const ClassPercents& percents);
// The same of the curve read from them.
std::string GradingHint(const GradingCurve& curve);

// The percent finer at a diameter in mm, linear in log10(d) between the two
// boundaries around it; nullopt outside 0.001 to 1.0 mm.
std::optional<double> PercentFinerAt(const GradingCurve& curve, double diameterMm);

// Where a diameter of 0.001 to 1.0 mm lies on the curve: the segment between
// two boundaries and how far along it, in log10 of the diameter. It is the
// same for every curve, so a diameter every sample is read at (the
// texture's 0.002, 0.02 and 0.05 mm) is placed once.
struct CurvePlace {
  std::size_t segment = 0;  // from kClassBoundariesMm[segment] to kClassBoundariesMm[segment + 1]
  double along = 0;         // 0 at the first, 1 at the second
};
// nullopt outside 0.001 to 1.0 mm.
std::optional<CurvePlace> PlaceOnCurve(double diameterMm);
// PercentFinerAt of the diameter placed.
double PercentFinerAt(const GradingCurve& curve, const CurvePlace& place);

struct DiameterReading {
  enum class Where { Within, Finer, Coarser };  // on the curve, finer than 0.001, coarser than 1.0
  Where where = Where::Within;
  double mm = 0;  // only Within
};

// The diameter at a percent finer: the finest diameter at which the curve
// reaches it (where a class is empty the curve is flat, and the finest point
// of the flat part is taken), by the inverse of the same interpolation.
DiameterReading DiameterAtPercent(const GradingCurve& curve, double percentFiner);

struct GradingFigures {
  DiameterReading d10, d30, d50, d60;
  std::optional<double> cu;            // d60 / d10, when both are on the curve
  std::optional<double> cc;            // d30² / (d10 · d60), when all three are on the curve
  std::optional<double> physicalClay;  // % < 0.01 mm of the fine earth < 1 mm, when there is any
  double gravel = 0;                   // % of ">1.0mm" in the total (石砾)
};

GradingFigures GradingFiguresOf(const GradingCurve& curve);

// The fine earth, finer than 1.0 mm, in % of the total (every class but ">1.0mm").
double FineEarthOf(const GradingCurve& curve);

// Classes first to last (positions) in % of the fine earth, from the
// percentages as given: a share of a share would round twice, and a lab
// checks 70 of 160 as 43.75, not 43.7499….
double FineEarthShare(const GradingCurve& curve, std::size_t first, std::size_t last);

// Physical clay: the three classes finer than 0.01 mm, in % of the fine
// earth; nullopt when there is no fine earth.
std::optional<double> PhysicalClayOf(const GradingCurve& curve);

inline constexpr char kUndetermined[] = "未定";

// The figures as the results show them: d's in mm to four significant
// digits ("<0.001", ">1.0" beyond the curve), Cu and Cc to two decimals,
// the two percentages to one; "未定" for what cannot be read, and for all of
// them without a curve.
struct GradingTexts {
  std::string d10, d30, d50, d60, cu, cc, physicalClay, gravel;
};

GradingTexts GradingTextsOf(const std::optional<GradingFigures>& figures);

// What each of the texts reads as, for a results cell that holds numbers:
// NaN for a text that is no number ("未定", "<0.001", ">1.0").
struct GradingNumbers {
  double d10 = kNoNumber, d30 = kNoNumber, d50 = kNoNumber, d60 = kNoNumber;
  double cu = kNoNumber, cc = kNoNumber, physicalClay = kNoNumber, gravel = kNoNumber;
  static constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();
};

// The texts and their numbers, the digits reckoned once for both, put
// where the caller keeps them.
void PutGradingReading(const std::optional<GradingFigures>& figures, GradingTexts& texts, GradingNumbers& numbers);

// A diameter in mm to four significant digits, C-locale ("0.01234", "0.5").
std::string DiameterText(const DiameterReading& reading);

// The note wherever an interpolated figure is shown.
inline constexpr char kInterpolationNote[] =
    "d10、d30、d50、d60 及美国制、国际制的黏粒与粉粒由颗粒分布曲线按粒径的对数线性内插读出，不外推。";

}  // namespace calc
