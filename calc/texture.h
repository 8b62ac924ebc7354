// Texture classes in the four systems Chinese labs report: 美国制 (USDA),
// 国际制 (ISSS), 卡庆斯基制 and 中国制 (1987), each a table of data read by
// one classification routine.
//
// What each system reads from the nine classes:
// - 美国制: sand 2–0.05, silt 0.05–0.002, clay < 0.002 mm, in % of the
//   total; clay is read from the curve at 0.002 mm. The ">1.0mm" class is
//   counted as sand, its particles taken as 1–2 mm.
// - 国际制: sand 2–0.02, silt 0.02–0.002, clay < 0.002 mm, in % of the
//   total, 0.02 and 0.002 read from the curve; ">1.0mm" counted as sand as
//   in 美国制 (its sand reaches 2 mm too).
// - 卡庆斯基制: physical clay (< 0.01 mm, the three finest classes) in % of
//   the fine earth < 1 mm; ">1.0mm" is 石砾, left out and reported apart.
// - 中国制: 砂粒 1–0.05, 粗粉粒 0.05–0.01 and 细黏粒 < 0.001 mm, direct sums
//   of the classes in % of the fine earth < 1 mm, as in 卡庆斯基制: its
//   grades call everything coarser than 1 mm 石砾.
//
// A point on a boundary gets exactly one class, the same way every time: the
// class it lands in when moved a hair in the system's tie direction.
// - 卡庆斯基制 and 中国制: toward more of every fraction. So a class's lower
//   limit belongs to it: "a–b" reads a ≤ x < b, as the Chinese table writes
//   "≥20" and "<20".
// - 美国制 and 国际制, where sand, silt and clay add up to 100 and no
//   direction adds to all three: toward more clay at the expense of sand, and
//   on a line of constant silt (which that move runs along) toward more silt
//   at the expense of sand. So a point on a clay line takes the class above it
//   (40% clay is 黏土, not 黏壤土), on a silt line the siltier class (50% silt
//   is 粉砂质壤土), on a sand line the less sandy class (52% sand with 10%
//   clay is 壤土), and where three classes meet the one the move enters.
// Fractions within kRoundingPercent of a limit count as on it.
#pragma once

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "calc/composition.h"
#include "calc/grading.h"

namespace calc {

// The fractions a system classifies by, in %: sand, silt, clay for the two
// triangles; physical clay alone (the rest 0) for 卡庆斯基制; 砂粒, 粗粉粒,
// 细黏粒 for 中国制.
using Fractions = std::array<double, 3>;

// weights · fractions, lower ≤ it < upper (ties by the tie direction).
struct Limit {
  Fractions weights{};
  double lower = -std::numeric_limits<double>::infinity();
  double upper = std::numeric_limits<double>::infinity();
};

// Where every limit holds lies one part of a class; a class may have two.
struct ClassRegion {
  const char* name = "";
  std::array<Limit, 3> limits{};
};

struct TextureScale {
  std::span<const ClassRegion> regions;
  // The move that decides a tie: by the first direction, and where a limit's
  // quantity does not change along it, by the second.
  std::array<Fractions, 2> tieDirections{};
};

enum class KachinskySoilType { Podzolic, SteppeAndRedYellow, Solonetzic };
inline constexpr KachinskySoilType kDefaultSoilType = KachinskySoilType::SteppeAndRedYellow;
inline constexpr std::array<KachinskySoilType, 3> kKachinskySoilTypes = {
    KachinskySoilType::Podzolic, KachinskySoilType::SteppeAndRedYellow, KachinskySoilType::Solonetzic};

// "灰化土类", "草原土及红黄壤类", "碱化及强碱化土类".
const char* SoilTypeName(KachinskySoilType type);
// The same in ASCII for a command line: "podzolic", "steppe", "solonetzic".
const char* SoilTypeKey(KachinskySoilType type);
// The soil type a name or a key stands for; nullopt for any other text.
std::optional<KachinskySoilType> SoilTypeNamed(std::string_view nameOrKey);

const TextureScale& UsdaScale();
const TextureScale& IsssScale();
const TextureScale& KachinskyScale(KachinskySoilType type);
const TextureScale& ChinaScale();

// Whether every limit of the region holds, ties decided by the scale's rule.
bool InRegion(const TextureScale& scale, const ClassRegion& region, const Fractions& fractions);

// The class of the fractions; nullopt when one of them is not finite.
std::optional<std::string_view> Classify(const TextureScale& scale, const Fractions& fractions);

// The triangles' classes as polygons for the 质地三角图, vertices in % and
// in order around each class. They are the regions of UsdaScale() and
// IsssScale() drawn: a point inside a polygon gets its class, a point on a
// shared edge or vertex the class of one of the polygons it touches.
struct TrianglePoint {
  double sand = 0;
  double silt = 0;
  double clay = 0;
};
struct ClassPolygon {
  const char* name = "";
  std::span<const TrianglePoint> vertices;
};
std::span<const ClassPolygon> UsdaPolygons();
std::span<const ClassPolygon> IsssPolygons();

// The fractions each system reads from a curve.
struct TextureFractions {
  Fractions usda{};                     // sand, silt, clay
  Fractions isss{};                     // sand, silt, clay
  std::optional<double> physicalClay;   // 卡庆斯基制; nullopt without fine earth
  std::optional<Fractions> china;       // 砂粒, 粗粉粒, 细黏粒; nullopt without fine earth
};
TextureFractions TextureFractionsOf(const GradingCurve& curve);

// Everything a sample's texture shows, from its nine class texts (coarse to
// fine, as the window lists them): the class in each system ("未定" when it
// cannot be read), the grading figures, the fractions for the triangle, and
// the 提示 (why nothing could be read, that the percentages were taken
// relative to their total, that ">1.0mm" counted as 1–2 mm sand).
struct SampleTexture {
  std::string usda, isss, kachinsky, china;
  GradingTexts figures;
  std::optional<TextureFractions> fractions;
  std::string hint;
};
SampleTexture SampleTextureOf(const std::array<std::string, kSizeClasses>& classTexts,
                              KachinskySoilType soilType = kDefaultSoilType);
// The same from the nine percentages as the fields read them (position
// order, as ClassPercentsOf gives them), for a caller that has read them.
SampleTexture SampleTextureOfPercents(const ClassPercents& percents, KachinskySoilType soilType = kDefaultSoilType);

// The 提示 in its parts, the text made only where a sample needs one: the
// curve's (why there is none, or that the percentages were taken relative
// to their total), then whether ">1.0mm" counted as 1–2 mm sand.
struct TextureHint {
  std::string grading;
  bool coarseAsSand = false;
};
// The hint's text put at the end of `out`.
void AppendTextureHint(std::string& out, const TextureHint& hint);

// The same as a batch's results hold it, for every sample: the classes as
// the scales' own names (or "未定"), no text made of them, beside the
// figures' texts the numbers they read as, and the hint in its parts.
struct TextureReading {
  std::string_view usda, isss, kachinsky, china;
  GradingTexts figures;
  GradingNumbers figureNumbers;
  std::optional<TextureFractions> fractions;
  TextureHint hint;
};
TextureReading TextureReadingOf(const ClassPercents& percents, KachinskySoilType soilType = kDefaultSoilType);

inline constexpr char kCoarseAsSandNote[] = "美国制和国际制把“>1.0mm”一级计为砂粒，按 1～2 mm 的颗粒计。";

}  // namespace calc
