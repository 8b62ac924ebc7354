// Texture classes in four systems: the tables and the one routine that
// reads them.
#include "calc/texture.h"

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <vector>
#include <utility>

namespace calc {
namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

constexpr Limit AtLeast(const Fractions& quantity, double lower) { return {quantity, lower, kNoLimit}; }
constexpr Limit Below(const Fractions& quantity, double upper) { return {quantity, -kNoLimit, upper}; }
constexpr Limit Between(const Fractions& quantity, double lower, double upper) {
  return {quantity, lower, upper};
}

// The two triangles' quantities: sand, silt, clay and the two lines of the
// sandy corner.
constexpr Fractions kSand = {1, 0, 0};
constexpr Fractions kSilt = {0, 1, 0};
constexpr Fractions kClay = {0, 0, 1};
constexpr Fractions kSiltPlusOneAndHalfClay = {0, 1, 1.5};
constexpr Fractions kSiltPlusTwiceClay = {0, 1, 2};

// Toward more clay at sand's expense, then toward more silt at sand's expense.
constexpr std::array<Fractions, 2> kTriangleTies = {{{-1, 0, 1}, {-1, 1, 0}}};

// 美国制: the twelve classes with the limits of the USDA Soil Survey Manual
// (Soil Survey Division Staff, Handbook 18, 1993, chapter 3, soil texture),
// sand 2–0.05, silt 0.05–0.002, clay < 0.002 mm. The classes' published
// wording overlaps or leaves gaps on some lines ("15 or less" for sand, "15
// or more" for loamy sand; "more than 45 percent sand" for sandy clay loam
// beside "45 percent or more" for sandy clay); the tie rule decides them.
constexpr ClassRegion kUsdaRegions[] = {
    {"砂土", {Below(kSiltPlusOneAndHalfClay, 15)}},
    {"壤质砂土", {AtLeast(kSiltPlusOneAndHalfClay, 15), Below(kSiltPlusTwiceClay, 30)}},
    {"砂质壤土", {Below(kClay, 7), Below(kSilt, 50), AtLeast(kSiltPlusTwiceClay, 30)}},
    {"砂质壤土", {Between(kClay, 7, 20), AtLeast(kSand, 52), AtLeast(kSiltPlusTwiceClay, 30)}},
    {"壤土", {Between(kClay, 7, 27), Between(kSilt, 28, 50), Below(kSand, 52)}},
    {"粉砂质壤土", {Between(kClay, 12, 27), AtLeast(kSilt, 50)}},
    {"粉砂质壤土", {Below(kClay, 12), Between(kSilt, 50, 80)}},
    {"粉土", {Below(kClay, 12), AtLeast(kSilt, 80)}},
    {"砂质黏壤土", {Between(kClay, 20, 35), Below(kSilt, 28), AtLeast(kSand, 45)}},
    {"黏壤土", {Between(kClay, 27, 40), Between(kSand, 20, 45)}},
    {"粉砂质黏壤土", {Between(kClay, 27, 40), Below(kSand, 20)}},
    {"砂质黏土", {AtLeast(kClay, 35), AtLeast(kSand, 45)}},
    {"粉砂质黏土", {AtLeast(kClay, 40), AtLeast(kSilt, 40)}},
    {"黏土", {AtLeast(kClay, 40), Below(kSand, 45), Below(kSilt, 40)}},
};

// 国际制: sand 2–0.02, silt 0.02–0.002, clay < 0.002 mm, the twelve classes
// of the ISSS triangle as Chinese soil-science textbooks give them (黄昌勇
// 主编《土壤学》, 中国农业出版社 2000, 国际制土壤质地分类表 and its
// triangle): clay 15, 25, 45 and 65 part 砂土类, 壤土类, 黏壤土类, 黏土类
// and 重黏土; sand 85 and 55 and silt 45 part the classes within them. Some
// teaching notes split the sandy corner into 壤质砂土 (85–90 sand) and 砂土
// (> 90); the textbooks keep one class, 砂土及壤质砂土, and so do we. Where
// the table's columns of silt and sand ranges and the triangle's lines
// differ, the lines are taken.
constexpr ClassRegion kIsssRegions[] = {
    {"砂土及壤质砂土", {Below(kClay, 15), AtLeast(kSand, 85)}},
    {"砂质壤土", {Below(kClay, 15), Between(kSand, 55, 85)}},
    {"壤土", {Below(kClay, 15), Below(kSand, 55), Below(kSilt, 45)}},
    {"粉砂质壤土", {Below(kClay, 15), Below(kSand, 55), AtLeast(kSilt, 45)}},
    {"砂质黏壤土", {Between(kClay, 15, 25), AtLeast(kSand, 55)}},
    {"黏壤土", {Between(kClay, 15, 25), Below(kSand, 55), Below(kSilt, 45)}},
    {"粉砂质黏壤土", {Between(kClay, 15, 25), Below(kSand, 55), AtLeast(kSilt, 45)}},
    {"砂质黏土", {Between(kClay, 25, 45), AtLeast(kSand, 55)}},
    {"壤质黏土", {Between(kClay, 25, 45), Below(kSand, 55), Below(kSilt, 45)}},
    {"粉砂质黏土", {Between(kClay, 25, 45), Below(kSand, 55), AtLeast(kSilt, 45)}},
    {"黏土", {Between(kClay, 45, 65)}},
    {"重黏土", {AtLeast(kClay, 65)}},
};

// 卡庆斯基制 (简制): physical clay < 0.01 mm of the fine earth, with a scale
// for each of three soil types (Н. А. Качинский 1958, as 黄昌勇《土壤学》
// 2000 gives it, the scale the second national soil survey used). Each row is a
// class and the lowest physical clay % it takes in each soil type; it reaches
// up to the next row's.
struct KachinskyRow {
  const char* name;
  std::array<double, 3> lowest;  // 灰化土类, 草原土及红黄壤类, 碱化及强碱化土类
};
constexpr KachinskyRow kKachinskyRows[] = {
    {"松砂土", {0, 0, 0}},       {"紧砂土", {5, 5, 5}},       {"砂壤土", {10, 10, 10}},
    {"轻壤土", {20, 20, 15}},    {"中壤土", {30, 30, 20}},    {"重壤土", {40, 45, 30}},
    {"轻黏土", {50, 60, 40}},    {"中黏土", {65, 75, 50}},    {"重黏土", {80, 85, 65}},
};
constexpr std::size_t kKachinskyClasses = std::size(kKachinskyRows);

constexpr Fractions kPhysicalClay = {1, 0, 0};

constexpr std::array<ClassRegion, kKachinskyClasses> KachinskyRegions(std::size_t soilType) {
  std::array<ClassRegion, kKachinskyClasses> regions{};
  for (std::size_t k = 0; k < kKachinskyClasses; ++k) {
    const double upper = k + 1 < kKachinskyClasses ? kKachinskyRows[k + 1].lowest[soilType] : kNoLimit;
    regions[k] = {kKachinskyRows[k].name, {Between(kPhysicalClay, kKachinskyRows[k].lowest[soilType], upper)}};
  }
  return regions;
}
constexpr std::array<std::array<ClassRegion, kKachinskyClasses>, 3> kKachinskyRegions = {
    KachinskyRegions(0), KachinskyRegions(1), KachinskyRegions(2)};

// 中国制: the Chinese texture classification published in 《中国土壤》
// (第二版, 科学出版社 1987), by 砂粒 1–0.05, 粗粉粒 0.05–0.01 and 细黏粒
// < 0.001 mm. The table gives the clay group by 细黏粒 alone and the sand
// and loam groups with 细黏粒 < 30: a sample of 30 or more 细黏粒 is a clay
// whatever its sand, and below that 砂粒 50 or more makes a sand.
constexpr Fractions kChinaSand = {1, 0, 0};
constexpr Fractions kCoarseSilt = {0, 1, 0};
constexpr Fractions kFineClay = {0, 0, 1};
constexpr ClassRegion kChinaRegions[] = {
    {"极重砂土", {AtLeast(kChinaSand, 80), Below(kFineClay, 30)}},
    {"重砂土", {Between(kChinaSand, 70, 80), Below(kFineClay, 30)}},
    {"中砂土", {Between(kChinaSand, 60, 70), Below(kFineClay, 30)}},
    {"轻砂土", {Between(kChinaSand, 50, 60), Below(kFineClay, 30)}},
    {"砂粉土", {Between(kChinaSand, 20, 50), AtLeast(kCoarseSilt, 40), Below(kFineClay, 30)}},
    {"粉土", {Below(kChinaSand, 20), AtLeast(kCoarseSilt, 40), Below(kFineClay, 30)}},
    {"砂壤", {Between(kChinaSand, 20, 50), Below(kCoarseSilt, 40), Below(kFineClay, 30)}},
    {"壤土", {Below(kChinaSand, 20), Below(kCoarseSilt, 40), Below(kFineClay, 30)}},
    {"轻黏土", {Between(kFineClay, 30, 35)}},
    {"中黏土", {Between(kFineClay, 35, 40)}},
    {"重黏土", {Between(kFineClay, 40, 60)}},
    {"极重黏土", {AtLeast(kFineClay, 60)}},
};

// Toward more of every fraction: every lower limit belongs to its class.
constexpr std::array<Fractions, 2> kEveryFractionUp = {{{1, 1, 1}, {0, 0, 0}}};

const TextureScale kUsdaScale{kUsdaRegions, kTriangleTies};
const TextureScale kIsssScale{kIsssRegions, kTriangleTies};
const std::array<TextureScale, 3> kKachinskyScales = {
    TextureScale{kKachinskyRegions[0], kEveryFractionUp},
    TextureScale{kKachinskyRegions[1], kEveryFractionUp},
    TextureScale{kKachinskyRegions[2], kEveryFractionUp}};
const TextureScale kChinaScale{kChinaRegions, kEveryFractionUp};

// The triangles drawn: each class's vertices (sand, silt, clay) in order
// around it, from the same lines as the tables above.
constexpr TrianglePoint kUsdaSand[] = {{100, 0, 0}, {85, 15, 0}, {90, 0, 10}};
constexpr TrianglePoint kUsdaLoamySand[] = {{85, 15, 0}, {70, 30, 0}, {85, 0, 15}, {90, 0, 10}};
constexpr TrianglePoint kUsdaSandyLoam[] = {{70, 30, 0}, {50, 50, 0}, {43, 50, 7}, {52, 41, 7},
                                            {52, 28, 20}, {80, 0, 20}, {85, 0, 15}};
constexpr TrianglePoint kUsdaLoam[] = {{43, 50, 7}, {23, 50, 27}, {45, 28, 27}, {52, 28, 20}, {52, 41, 7}};
constexpr TrianglePoint kUsdaSiltLoam[] = {{50, 50, 0}, {20, 80, 0}, {8, 80, 12}, {0, 88, 12},
                                           {0, 73, 27}, {23, 50, 27}, {43, 50, 7}};
constexpr TrianglePoint kUsdaSilt[] = {{20, 80, 0}, {0, 100, 0}, {0, 88, 12}, {8, 80, 12}};
constexpr TrianglePoint kUsdaSandyClayLoam[] = {{80, 0, 20}, {52, 28, 20}, {45, 28, 27}, {45, 20, 35}, {65, 0, 35}};
constexpr TrianglePoint kUsdaClayLoam[] = {{45, 28, 27}, {20, 53, 27}, {20, 40, 40}, {45, 15, 40}};
constexpr TrianglePoint kUsdaSiltyClayLoam[] = {{20, 53, 27}, {0, 73, 27}, {0, 60, 40}, {20, 40, 40}};
constexpr TrianglePoint kUsdaSandyClay[] = {{65, 0, 35}, {45, 20, 35}, {45, 0, 55}};
constexpr TrianglePoint kUsdaSiltyClay[] = {{20, 40, 40}, {0, 60, 40}, {0, 40, 60}};
constexpr TrianglePoint kUsdaClay[] = {{45, 15, 40}, {20, 40, 40}, {0, 40, 60}, {0, 0, 100}, {45, 0, 55}};

constexpr ClassPolygon kUsdaPolygons[] = {
    {"砂土", kUsdaSand},           {"壤质砂土", kUsdaLoamySand},         {"砂质壤土", kUsdaSandyLoam},
    {"壤土", kUsdaLoam},           {"粉砂质壤土", kUsdaSiltLoam},        {"粉土", kUsdaSilt},
    {"砂质黏壤土", kUsdaSandyClayLoam}, {"黏壤土", kUsdaClayLoam},   {"粉砂质黏壤土", kUsdaSiltyClayLoam},
    {"砂质黏土", kUsdaSandyClay},  {"粉砂质黏土", kUsdaSiltyClay},       {"黏土", kUsdaClay},
};

constexpr TrianglePoint kIsssSand[] = {{100, 0, 0}, {85, 15, 0}, {85, 0, 15}};
constexpr TrianglePoint kIsssSandyLoam[] = {{85, 15, 0}, {55, 45, 0}, {55, 30, 15}, {85, 0, 15}};
constexpr TrianglePoint kIsssLoam[] = {{55, 45, 0}, {40, 45, 15}, {55, 30, 15}};
constexpr TrianglePoint kIsssSiltLoam[] = {{55, 45, 0}, {0, 100, 0}, {0, 85, 15}, {40, 45, 15}};
constexpr TrianglePoint kIsssSandyClayLoam[] = {{85, 0, 15}, {55, 30, 15}, {55, 20, 25}, {75, 0, 25}};
constexpr TrianglePoint kIsssClayLoam[] = {{55, 30, 15}, {40, 45, 15}, {30, 45, 25}, {55, 20, 25}};
constexpr TrianglePoint kIsssSiltyClayLoam[] = {{40, 45, 15}, {0, 85, 15}, {0, 75, 25}, {30, 45, 25}};
constexpr TrianglePoint kIsssSandyClay[] = {{75, 0, 25}, {55, 20, 25}, {55, 0, 45}};
constexpr TrianglePoint kIsssLoamyClay[] = {{55, 20, 25}, {30, 45, 25}, {10, 45, 45}, {55, 0, 45}};
constexpr TrianglePoint kIsssSiltyClay[] = {{30, 45, 25}, {0, 75, 25}, {0, 55, 45}, {10, 45, 45}};
constexpr TrianglePoint kIsssClay[] = {{55, 0, 45}, {0, 55, 45}, {0, 35, 65}, {35, 0, 65}};
constexpr TrianglePoint kIsssHeavyClay[] = {{35, 0, 65}, {0, 35, 65}, {0, 0, 100}};

constexpr ClassPolygon kIsssPolygons[] = {
    {"砂土及壤质砂土", kIsssSand},     {"砂质壤土", kIsssSandyLoam},        {"壤土", kIsssLoam},
    {"粉砂质壤土", kIsssSiltLoam},     {"砂质黏壤土", kIsssSandyClayLoam},  {"黏壤土", kIsssClayLoam},
    {"粉砂质黏壤土", kIsssSiltyClayLoam}, {"砂质黏土", kIsssSandyClay},    {"壤质黏土", kIsssLoamyClay},
    {"粉砂质黏土", kIsssSiltyClay},    {"黏土", kIsssClay},                 {"重黏土", kIsssHeavyClay},
};

double Dot(const Fractions& a, const Fractions& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Whether a point on a limit's value is above it once moved a hair in the
// scale's tie directions: by the first, and where the limit's quantity
// does not change along it, by the second.
bool TiesUp(const TextureScale& scale, const Fractions& weights) {
  const double first = Dot(weights, scale.tieDirections[0]);
  if (first != 0) return first > 0;
  return Dot(weights, scale.tieDirections[1]) > 0;
}

// Whether a quantity is at or above a value, one within kRoundingPercent
// of it counting as on it: where a tie goes up, within the rounding below
// it is enough; where it goes down, it takes more than the rounding above.
bool AtOrAbove(double quantity, double value, bool tiesUp) {
  const double above = quantity - value;
  return tiesUp ? above >= -kRoundingPercent : above > kRoundingPercent;
}

bool Holds(const TextureScale& scale, const Limit& limit, const Fractions& fractions) {
  const double quantity = Dot(limit.weights, fractions);
  const bool tiesUp = TiesUp(scale, limit.weights);
  return AtOrAbove(quantity, limit.lower, tiesUp) && !AtOrAbove(quantity, limit.upper, tiesUp);
}

// A scale's table made into a lookup, for classifying many points. Each
// quantity the limits weigh is placed among the values its limits take,
// sorted: its band is how many of them it is at or above. The values of a
// quantity lie whole percents apart, far more than twice kRoundingPercent,
// so a quantity at or above one value is above every lower one, and a
// limit holds exactly where the band lies from its lower value's to below
// its upper value's. Every combination of bands is given, once, the first
// region whose limits its bands satisfy: the class InRegion reads region
// by region.
struct BandedQuantity {
  Fractions weights{};
  bool tiesUp = false;
  std::vector<double> values;  // ascending
  std::size_t stride = 1;      // of its band in a combination's index
};
struct BandedScale {
  std::vector<BandedQuantity> quantities;
  std::vector<std::optional<std::string_view>> classOf;  // by combination; nullopt where no region holds
};

BandedQuantity& QuantityOf(BandedScale& banded, const TextureScale& scale, const Fractions& weights) {
  for (BandedQuantity& q : banded.quantities) {
    if (q.weights == weights) return q;
  }
  return banded.quantities.emplace_back(BandedQuantity{weights, TiesUp(scale, weights), {}, 1});
}

// The band at which a limit's value begins: 0 for none below, one past
// every value for none above.
std::size_t BandOfValue(const BandedQuantity& q, double value) {
  if (value == -kNoLimit) return 0;
  if (value == kNoLimit) return q.values.size() + 1;
  return static_cast<std::size_t>(std::find(q.values.begin(), q.values.end(), value) - q.values.begin()) + 1;
}

bool BandsHold(const BandedScale& banded, const ClassRegion& region, std::size_t combination) {
  for (const Limit& limit : region.limits) {
    if (limit.weights == Fractions{}) continue;  // no limit: holds everywhere
    for (const BandedQuantity& q : banded.quantities) {
      if (q.weights != limit.weights) continue;
      const std::size_t band = combination / q.stride % (q.values.size() + 1);
      if (band < BandOfValue(q, limit.lower) || band >= BandOfValue(q, limit.upper)) return false;
    }
  }
  return true;
}

BandedScale BandedOf(const TextureScale& scale) {
  BandedScale banded;
  for (const ClassRegion& region : scale.regions) {
    for (const Limit& limit : region.limits) {
      if (limit.weights == Fractions{}) continue;
      BandedQuantity& q = QuantityOf(banded, scale, limit.weights);
      for (const double value : {limit.lower, limit.upper}) {
        if (std::isfinite(value) && std::find(q.values.begin(), q.values.end(), value) == q.values.end()) {
          q.values.push_back(value);
        }
      }
    }
  }
  std::size_t combinations = 1;
  for (BandedQuantity& q : banded.quantities) {
    std::sort(q.values.begin(), q.values.end());
    q.stride = combinations;
    combinations *= q.values.size() + 1;
  }
  banded.classOf.assign(combinations, std::nullopt);
  for (std::size_t c = 0; c < combinations; ++c) {
    for (const ClassRegion& region : scale.regions) {
      if (BandsHold(banded, region, c)) {
        banded.classOf[c] = region.name;
        break;
      }
    }
  }
  return banded;
}

std::optional<std::string_view> ClassByBands(const BandedScale& banded, const Fractions& fractions) {
  std::size_t combination = 0;
  for (const BandedQuantity& q : banded.quantities) {
    const double quantity = Dot(q.weights, fractions);
    std::size_t band = 0;
    while (band < q.values.size() && AtOrAbove(quantity, q.values[band], q.tiesUp)) ++band;
    combination += band * q.stride;
  }
  return banded.classOf[combination];
}

// 卡庆斯基制 classes by physical clay alone.
std::optional<Fractions> KachinskyFractions(const TextureFractions& fractions) {
  if (!fractions.physicalClay) return std::nullopt;
  return Fractions{*fractions.physicalClay, 0, 0};
}

std::string_view ClassText(const TextureScale& scale, const std::optional<Fractions>& fractions) {
  if (!fractions) return kUndetermined;
  return Classify(scale, *fractions).value_or(kUndetermined);
}

// The classes at positions first to last, added directly, in % of the fine earth.
// Sand, silt and clay, the clay read from the curve at 0.002 mm and the
// silt up to its upper limit; the sand takes everything coarser, ">1.0mm"
// included.
Fractions TriangleFractions(const GradingCurve& curve, const CurvePlace& siltUpper, double clay) {
  const double finerThanSilt = PercentFinerAt(curve, siltUpper);
  return {100 - finerThanSilt, finerThanSilt - clay, clay};
}

// The diameters the triangles read every curve at, placed on the curve once.
struct TrianglePlaces {
  CurvePlace clayUpper;      // 0.002 mm
  CurvePlace usdaSiltUpper;  // 0.05 mm
  CurvePlace isssSiltUpper;  // 0.02 mm
};
const TrianglePlaces& PlacesOfTheTriangles() {
  static const TrianglePlaces places{*PlaceOnCurve(0.002), *PlaceOnCurve(0.05), *PlaceOnCurve(0.02)};
  return places;
}

}  // namespace

namespace {

struct SoilTypeNames {
  KachinskySoilType type;
  const char* name;
  const char* key;
};
constexpr SoilTypeNames kSoilTypeNames[] = {
    {KachinskySoilType::Podzolic, "灰化土类", "podzolic"},
    {KachinskySoilType::SteppeAndRedYellow, "草原土及红黄壤类", "steppe"},
    {KachinskySoilType::Solonetzic, "碱化及强碱化土类", "solonetzic"},
};

const SoilTypeNames& NamesOf(KachinskySoilType type) {
  for (const SoilTypeNames& names : kSoilTypeNames) {
    if (names.type == type) return names;
  }
  return kSoilTypeNames[1];  // no other value is made
}

}  // namespace

const char* SoilTypeName(KachinskySoilType type) { return NamesOf(type).name; }
const char* SoilTypeKey(KachinskySoilType type) { return NamesOf(type).key; }

std::optional<KachinskySoilType> SoilTypeNamed(std::string_view nameOrKey) {
  for (const SoilTypeNames& names : kSoilTypeNames) {
    if (nameOrKey == names.name || nameOrKey == names.key) return names.type;
  }
  return std::nullopt;
}

const TextureScale& UsdaScale() { return kUsdaScale; }
const TextureScale& IsssScale() { return kIsssScale; }
const TextureScale& KachinskyScale(KachinskySoilType type) {
  return kKachinskyScales[static_cast<std::size_t>(type)];
}
const TextureScale& ChinaScale() { return kChinaScale; }

bool InRegion(const TextureScale& scale, const ClassRegion& region, const Fractions& fractions) {
  for (const Limit& limit : region.limits) {
    if (!Holds(scale, limit, fractions)) return false;
  }
  return true;
}

namespace {

// The lookups of the program's own scales, made once; nullptr for any
// other scale, which is read region by region.
const BandedScale* BandedFor(const TextureScale& scale) {
  static const std::array<const TextureScale*, 6> kScales = {&kUsdaScale, &kIsssScale, &kKachinskyScales[0],
                                                             &kKachinskyScales[1], &kKachinskyScales[2], &kChinaScale};
  static const std::array<BandedScale, 6> kBanded = [] {
    std::array<BandedScale, 6> banded;
    for (std::size_t k = 0; k < kScales.size(); ++k) banded[k] = BandedOf(*kScales[k]);
    return banded;
  }();
  for (std::size_t k = 0; k < kScales.size(); ++k) {
    if (kScales[k] == &scale) return &kBanded[k];
  }
  return nullptr;
}

}  // namespace

std::optional<std::string_view> Classify(const TextureScale& scale, const Fractions& fractions) {
  for (const double f : fractions) {
    if (!std::isfinite(f)) return std::nullopt;
  }
  if (const BandedScale* banded = BandedFor(scale)) return ClassByBands(*banded, fractions);
  for (const ClassRegion& region : scale.regions) {
    if (InRegion(scale, region, fractions)) return region.name;
  }
  return std::nullopt;
}

std::span<const ClassPolygon> UsdaPolygons() { return kUsdaPolygons; }
std::span<const ClassPolygon> IsssPolygons() { return kIsssPolygons; }

TextureFractions TextureFractionsOf(const GradingCurve& curve) {
  TextureFractions fractions;
  const TrianglePlaces& places = PlacesOfTheTriangles();
  const double clay = PercentFinerAt(curve, places.clayUpper);
  fractions.usda = TriangleFractions(curve, places.usdaSiltUpper, clay);
  fractions.isss = TriangleFractions(curve, places.isssSiltUpper, clay);
  fractions.physicalClay = PhysicalClayOf(curve);
  if (FineEarthOf(curve) > 0) {
    // Positions: 0 "<0.001mm", 3 "0.05～0.01mm", 4 to 7 "0.10～0.05mm" to "1.0～0.5mm".
    fractions.china = Fractions{FineEarthShare(curve, 4, 7), FineEarthShare(curve, 3, 3), FineEarthShare(curve, 0, 0)};
  }
  return fractions;
}

SampleTexture SampleTextureOf(const std::array<std::string, kSizeClasses>& classTexts, KachinskySoilType soilType) {
  return SampleTextureOfPercents(ClassPercentsOf(classTexts), soilType);
}

void AppendTextureHint(std::string& out, const TextureHint& hint) {
  out += hint.grading;
  if (hint.coarseAsSand) out += kCoarseAsSandNote;
}

SampleTexture SampleTextureOfPercents(const ClassPercents& percents, KachinskySoilType soilType) {
  TextureReading reading = TextureReadingOf(percents, soilType);
  std::string hint;
  AppendTextureHint(hint, reading.hint);
  return {std::string(reading.usda),   std::string(reading.isss), std::string(reading.kachinsky),
          std::string(reading.china),  std::move(reading.figures), reading.fractions,
          std::move(hint)};
}

TextureReading TextureReadingOf(const ClassPercents& percents, KachinskySoilType soilType) {
  const std::optional<GradingCurve> curve = GradingCurveOf(percents);
  TextureReading texture;
  if (!curve) {
    texture.hint.grading = GradingHint(percents);
    texture.usda = texture.isss = texture.kachinsky = texture.china = kUndetermined;
    PutGradingReading(std::nullopt, texture.figures, texture.figureNumbers);
    return texture;
  }
  texture.hint.grading = GradingHint(*curve);
  const TextureFractions fractions = TextureFractionsOf(*curve);
  texture.usda = ClassText(UsdaScale(), fractions.usda);
  texture.isss = ClassText(IsssScale(), fractions.isss);
  texture.kachinsky = ClassText(KachinskyScale(soilType), KachinskyFractions(fractions));
  texture.china = ClassText(ChinaScale(), fractions.china);
  PutGradingReading(GradingFiguresOf(*curve), texture.figures, texture.figureNumbers);
  texture.fractions = fractions;
  texture.hint.coarseAsSand = curve->shares[kGravelClass] > 0;
  return texture;
}

}  // namespace calc
