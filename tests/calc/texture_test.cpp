// Texture classes in the four systems: inside every class, on the boundaries
// by the tie rule, the published examples, the triangles' polygons against
// the classifier, and whole samples from their nine class texts.
#include "calc/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/number_text.h"

namespace {

using calc::Fractions;
using calc::KachinskySoilType;
using calc::TextureScale;
using Texts = std::array<std::string, calc::kSizeClasses>;

struct ClassCase {
  const char* name;
  Fractions fractions;
  const char* expected;
};

void ExpectClasses(const TextureScale& scale, std::span<const ClassCase> cases) {
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string_view> name = calc::Classify(scale, c.fractions);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, c.expected);
  }
}

// Every class name of a scale, each once.
std::set<std::string_view> NamesOf(const TextureScale& scale) {
  std::set<std::string_view> names;
  for (const calc::ClassRegion& region : scale.regions) names.insert(region.name);
  return names;
}

std::set<std::string_view> ExpectedOf(std::span<const ClassCase> cases) {
  std::set<std::string_view> names;
  for (const ClassCase& c : cases) names.insert(c.expected);
  return names;
}

// ------------------------------------------------------------ inside every class

constexpr ClassCase kUsdaInside[] = {
    {"sand", {92, 4, 4}, "砂土"},
    {"loamy sand", {82, 12, 6}, "壤质砂土"},
    {"sandy loam", {65, 25, 10}, "砂质壤土"},
    {"sandy loam, little clay and under 52 sand", {48, 48, 4}, "砂质壤土"},
    {"loam", {40, 40, 20}, "壤土"},
    {"silt loam", {20, 65, 15}, "粉砂质壤土"},
    {"silt loam, little clay", {30, 65, 5}, "粉砂质壤土"},
    {"silt", {5, 90, 5}, "粉土"},
    {"sandy clay loam", {60, 15, 25}, "砂质黏壤土"},
    {"clay loam", {32, 34, 34}, "黏壤土"},
    {"silty clay loam", {10, 56, 34}, "粉砂质黏壤土"},
    {"sandy clay", {50, 5, 45}, "砂质黏土"},
    {"silty clay", {5, 47, 48}, "粉砂质黏土"},
    {"clay", {20, 20, 60}, "黏土"},
};

constexpr ClassCase kIsssInside[] = {
    {"sand and loamy sand", {92, 5, 3}, "砂土及壤质砂土"},
    {"sandy loam", {70, 22, 8}, "砂质壤土"},
    {"loam", {50, 40, 10}, "壤土"},
    {"silt loam", {25, 65, 10}, "粉砂质壤土"},
    {"sandy clay loam", {65, 15, 20}, "砂质黏壤土"},
    {"clay loam", {45, 35, 20}, "黏壤土"},
    {"silty clay loam", {20, 60, 20}, "粉砂质黏壤土"},
    {"sandy clay", {60, 5, 35}, "砂质黏土"},
    {"loamy clay", {35, 30, 35}, "壤质黏土"},
    {"silty clay", {10, 55, 35}, "粉砂质黏土"},
    {"clay", {25, 20, 55}, "黏土"},
    {"heavy clay", {10, 10, 80}, "重黏土"},
};

constexpr ClassCase kChinaInside[] = {
    {"extremely heavy sand", {85, 5, 5}, "极重砂土"},
    {"heavy sand", {75, 10, 5}, "重砂土"},
    {"medium sand", {65, 15, 10}, "中砂土"},
    {"light sand", {55, 20, 10}, "轻砂土"},
    {"sandy silt", {30, 45, 10}, "砂粉土"},
    {"silt", {10, 50, 15}, "粉土"},
    {"sandy loam", {35, 30, 15}, "砂壤"},
    {"loam", {15, 35, 20}, "壤土"},
    {"light clay", {20, 20, 32}, "轻黏土"},
    {"medium clay", {20, 20, 37}, "中黏土"},
    {"heavy clay", {10, 20, 50}, "重黏土"},
    {"extremely heavy clay", {5, 5, 70}, "极重黏土"},
};

TEST(Texture, APointInsideEveryClass) {
  struct System {
    const char* name;
    const TextureScale& scale;
    std::span<const ClassCase> cases;
  };
  const System systems[] = {
      {"美国制", calc::UsdaScale(), kUsdaInside},
      {"国际制", calc::IsssScale(), kIsssInside},
      {"中国制", calc::ChinaScale(), kChinaInside},
  };
  for (const System& system : systems) {
    SCOPED_TRACE(system.name);
    ExpectClasses(system.scale, system.cases);
    EXPECT_EQ(ExpectedOf(system.cases), NamesOf(system.scale));
    EXPECT_EQ(NamesOf(system.scale).size(), 12u);
  }
}

TEST(Texture, KachinskyEveryClassOfEveryScale) {
  const char* const names[] = {"松砂土", "紧砂土", "砂壤土", "轻壤土", "中壤土", "重壤土", "轻黏土", "中黏土", "重黏土"};
  struct Scale {
    KachinskySoilType type;
    const char* name;
    const char* key;
    std::array<double, 9> inside;
  };
  const Scale scales[] = {
      {KachinskySoilType::Podzolic, "灰化土类", "podzolic", {2, 7, 15, 25, 35, 45, 57, 72, 90}},
      {KachinskySoilType::SteppeAndRedYellow, "草原土及红黄壤类", "steppe", {2, 7, 15, 25, 38, 52, 68, 80, 90}},
      {KachinskySoilType::Solonetzic, "碱化及强碱化土类", "solonetzic", {2, 7, 12, 17, 25, 35, 45, 57, 80}},
  };
  for (const Scale& scale : scales) {
    SCOPED_TRACE(scale.name);
    EXPECT_STREQ(calc::SoilTypeName(scale.type), scale.name);
    EXPECT_STREQ(calc::SoilTypeKey(scale.type), scale.key);
    EXPECT_EQ(calc::SoilTypeNamed(scale.name), scale.type);
    EXPECT_EQ(calc::SoilTypeNamed(scale.key), scale.type);
    for (std::size_t k = 0; k < scale.inside.size(); ++k) {
      SCOPED_TRACE(names[k]);
      EXPECT_EQ(calc::Classify(calc::KachinskyScale(scale.type), {scale.inside[k], 0, 0}), names[k]);
    }
  }
  EXPECT_EQ(calc::kDefaultSoilType, KachinskySoilType::SteppeAndRedYellow);
  for (const char* other : {"", "Steppe", "草原土", "steppe "}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(calc::SoilTypeNamed(other), std::nullopt);
  }
}

// -------------------------------------------------- on boundaries and corners

TEST(Texture, UsdaBoundariesByTheTieRule) {
  const ClassCase cases[] = {
      {"sand corner", {100, 0, 0}, "砂土"},
      {"silt corner", {0, 100, 0}, "粉土"},
      {"clay corner", {0, 0, 100}, "黏土"},
      {"silt + 1.5 clay = 15: the loamy sand above", {86, 11, 3}, "壤质砂土"},
      {"silt + 2 clay = 30: the sandy loam above", {75, 20, 5}, "砂质壤土"},
      {"clay 40: the clay above the clay loam", {30, 30, 40}, "黏土"},
      {"clay 27: the clay loam above the loam", {35, 38, 27}, "黏壤土"},
      {"clay 35: the sandy clay above the sandy clay loam", {55, 10, 35}, "砂质黏土"},
      {"clay 20: the sandy clay loam above the sandy loam", {60, 20, 20}, "砂质黏壤土"},
      {"clay 12 at 83 silt: the silt loam above the silt", {5, 83, 12}, "粉砂质壤土"},
      {"silt 50: the silt loam beside the loam", {40, 50, 10}, "粉砂质壤土"},
      {"silt 80: the silt beside the silt loam", {15, 80, 5}, "粉土"},
      {"silt 28: the loam beside the sandy clay loam", {48, 28, 24}, "壤土"},
      {"silt 40: the silty clay beside the clay", {10, 40, 50}, "粉砂质黏土"},
      {"sand 52: the loam beside the sandy loam", {52, 38, 10}, "壤土"},
      {"sand 45: the clay loam beside the sandy clay loam", {45, 25, 30}, "黏壤土"},
      {"sand 45: the clay beside the sandy clay", {45, 10, 45}, "黏土"},
      {"sand 20: the silty clay loam beside the clay loam", {20, 45, 35}, "粉砂质黏壤土"},
      {"loam, clay loam and sandy clay loam meet", {45, 28, 27}, "黏壤土"},
      {"loam, sandy loam and sandy clay loam meet", {52, 28, 20}, "壤土"},
      {"loam, sandy loam and silt loam meet", {43, 50, 7}, "粉砂质壤土"},
      {"clay loam, silty clay loam, silty clay and clay meet", {20, 40, 40}, "粉砂质黏土"},
      {"sandy clay, clay and clay loam meet", {45, 15, 40}, "黏土"},
  };
  ExpectClasses(calc::UsdaScale(), cases);
}

TEST(Texture, IsssBoundariesByTheTieRule) {
  const ClassCase cases[] = {
      {"sand corner", {100, 0, 0}, "砂土及壤质砂土"},
      {"silt corner", {0, 100, 0}, "粉砂质壤土"},
      {"clay corner", {0, 0, 100}, "重黏土"},
      {"sand 85: the less sandy sandy loam", {85, 10, 5}, "砂质壤土"},
      {"sand 55: the less sandy loam", {55, 35, 10}, "壤土"},
      {"clay 15: the clay loam above the loam", {45, 40, 15}, "黏壤土"},
      {"clay 45: the clay above the loamy clay", {20, 35, 45}, "黏土"},
      {"clay 65: the heavy clay above the clay", {10, 25, 65}, "重黏土"},
      {"silt 45: the siltier class", {40, 45, 15}, "粉砂质黏壤土"},
      {"sandy loam, loam and silt loam meet on the sand-silt side", {55, 45, 0}, "粉砂质壤土"},
      {"four classes meet at clay 25, silt 45", {30, 45, 25}, "粉砂质黏土"},
  };
  ExpectClasses(calc::IsssScale(), cases);
}

TEST(Texture, KachinskyPublishedScales) {
  // The published table: the physical clay % at which each class after
  // 松砂土 begins, in each soil type; a hair below it is the class before.
  const char* const names[] = {"松砂土", "紧砂土", "砂壤土", "轻壤土", "中壤土", "重壤土", "轻黏土", "中黏土", "重黏土"};
  struct Scale {
    KachinskySoilType type;
    const char* name;
    std::array<double, 8> begins;
  };
  const Scale scales[] = {
      {KachinskySoilType::Podzolic, "灰化土类", {5, 10, 20, 30, 40, 50, 65, 80}},
      {KachinskySoilType::SteppeAndRedYellow, "草原土及红黄壤类", {5, 10, 20, 30, 45, 60, 75, 85}},
      {KachinskySoilType::Solonetzic, "碱化及强碱化土类", {5, 10, 15, 20, 30, 40, 50, 65}},
  };
  for (const Scale& scale : scales) {
    SCOPED_TRACE(scale.name);
    for (std::size_t k = 0; k < scale.begins.size(); ++k) {
      SCOPED_TRACE(names[k + 1]);
      EXPECT_EQ(calc::Classify(calc::KachinskyScale(scale.type), {scale.begins[k], 0, 0}), names[k + 1]);
      EXPECT_EQ(calc::Classify(calc::KachinskyScale(scale.type), {scale.begins[k] - 0.01, 0, 0}), names[k]);
    }
  }
}

TEST(Texture, KachinskyLimitsBelongToTheClassAbove) {
  struct Case {
    const char* name;
    KachinskySoilType type;
    double physicalClay;
    const char* expected;
  };
  const Case cases[] = {
      {"no physical clay", KachinskySoilType::SteppeAndRedYellow, 0, "松砂土"},
      {"all physical clay", KachinskySoilType::SteppeAndRedYellow, 100, "重黏土"},
      {"5 in steppe soils", KachinskySoilType::SteppeAndRedYellow, 5, "紧砂土"},
      {"45 in steppe soils", KachinskySoilType::SteppeAndRedYellow, 45, "重壤土"},
      {"85 in steppe soils", KachinskySoilType::SteppeAndRedYellow, 85, "重黏土"},
      {"50 in podzolic soils", KachinskySoilType::Podzolic, 50, "轻黏土"},
      {"80 in podzolic soils", KachinskySoilType::Podzolic, 80, "重黏土"},
      {"15 in solonetzic soils", KachinskySoilType::Solonetzic, 15, "轻壤土"},
      {"65 in solonetzic soils", KachinskySoilType::Solonetzic, 65, "重黏土"},
      {"a rounding hair below 30", KachinskySoilType::SteppeAndRedYellow, 30 - 1e-12, "中壤土"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calc::Classify(calc::KachinskyScale(c.type), {c.physicalClay, 0, 0}), c.expected);
  }
}

TEST(Texture, ChinaLimitsBelongToTheClassAbove) {
  const ClassCase cases[] = {
      {"sand 20: ≥20 is the sandy silt", {20, 45, 10}, "砂粉土"},
      {"coarse silt 40: ≥40 is the silt", {10, 40, 10}, "粉土"},
      {"fine clay 30 is a clay", {20, 30, 30}, "轻黏土"},
      {"fine clay 30 is a clay whatever the sand", {60, 5, 30}, "轻黏土"},
      {"sand 50 below 30 fine clay is a sand", {50, 20, 10}, "轻砂土"},
      {"sand 80", {80, 10, 5}, "极重砂土"},
      {"fine clay 60", {10, 10, 60}, "极重黏土"},
      {"nothing of the three", {0, 0, 0}, "壤土"},
  };
  ExpectClasses(calc::ChinaScale(), cases);
}

// ------------------------------------------------------------ published examples

TEST(Texture, PublishedExamples) {
  // USDA: the worked examples that come with the triangle in teaching texts
  // and tool manuals; ISSS: a Chinese textbook's three worked examples.
  const ClassCase usda[] = {
      {"30 sand, 40 silt, 30 clay", {30, 40, 30}, "黏壤土"},
      {"40 sand, 35 silt, 25 clay", {40, 35, 25}, "壤土"},
      {"70 sand, 20 silt, 10 clay", {70, 20, 10}, "砂质壤土"},
      {"90 sand, 5 clay", {90, 5, 5}, "砂土"},
      {"32 sand, 60 clay", {32, 8, 60}, "黏土"},
      {"20 sand, 25 clay", {20, 55, 25}, "粉砂质壤土"},
      {"10 sand, 5 clay", {10, 85, 5}, "粉土"},
      {"10 sand, 45 clay", {10, 45, 45}, "粉砂质黏土"},
      {"70 sand, 13 clay", {70, 17, 13}, "砂质壤土"},
  };
  const ClassCase isss[] = {
      {"30 sand, 50 silt, 20 clay", {30, 50, 20}, "粉砂质黏壤土"},
      {"60 sand, 20 silt, 20 clay", {60, 20, 20}, "砂质黏壤土"},
      {"10 sand, 50 silt, 40 clay", {10, 50, 40}, "粉砂质黏土"},
  };
  {
    SCOPED_TRACE("美国制");
    ExpectClasses(calc::UsdaScale(), usda);
  }
  {
    SCOPED_TRACE("国际制");
    ExpectClasses(calc::IsssScale(), isss);
  }
  // 卡庆斯基制: one sample of 35% physical clay in the three soil types.
  EXPECT_EQ(calc::Classify(calc::KachinskyScale(KachinskySoilType::Podzolic), {35, 0, 0}), "中壤土");
  EXPECT_EQ(calc::Classify(calc::KachinskyScale(KachinskySoilType::SteppeAndRedYellow), {35, 0, 0}), "中壤土");
  EXPECT_EQ(calc::Classify(calc::KachinskyScale(KachinskySoilType::Solonetzic), {35, 0, 0}), "重壤土");
}

TEST(Texture, NoClassForFractionsThatAreNotNumbers) {
  EXPECT_FALSE(calc::Classify(calc::UsdaScale(), {std::nan(""), 50, 50}).has_value());
  EXPECT_FALSE(calc::Classify(calc::ChinaScale(), {10, std::numeric_limits<double>::infinity(), 10}).has_value());
}

// ------------------------------------------- exactly one class everywhere

int RegionsHolding(const TextureScale& scale, const Fractions& fractions) {
  int holding = 0;
  for (const calc::ClassRegion& region : scale.regions) holding += calc::InRegion(scale, region, fractions);
  return holding;
}

TEST(Texture, ExactlyOneClassOnAFineGrid) {
  // Steps of 0.5 land on every limit and every meeting point of the tables.
  for (const TextureScale* scale : {&calc::UsdaScale(), &calc::IsssScale()}) {
    for (int sand = 0; sand <= 200; ++sand) {
      for (int clay = 0; sand + clay <= 200; ++clay) {
        const Fractions f = {sand / 2.0, (200 - sand - clay) / 2.0, clay / 2.0};
        ASSERT_EQ(RegionsHolding(*scale, f), 1) << f[0] << " sand, " << f[1] << " silt, " << f[2] << " clay";
      }
    }
  }
  for (const KachinskySoilType type : calc::kKachinskySoilTypes) {
    for (int clay = 0; clay <= 400; ++clay) {
      ASSERT_EQ(RegionsHolding(calc::KachinskyScale(type), {clay / 4.0, 0, 0}), 1) << clay / 4.0;
    }
  }
  for (int sand = 0; sand <= 100; ++sand) {
    for (int silt = 0; sand + silt <= 100; ++silt) {
      for (int clay = 0; sand + silt + clay <= 100; ++clay) {
        ASSERT_EQ(RegionsHolding(calc::ChinaScale(), {double(sand), double(silt), double(clay)}), 1)
            << sand << " 砂粒, " << silt << " 粗粉粒, " << clay << " 细黏粒";
      }
    }
  }
}

// Classify answers as the regions' limits read one by one do (the first
// region InRegion finds), over points of every kind: on the half-percent
// grid, where every limit and meeting point lies; a hair either side of a
// limit, within and beyond the rounding that counts as on it; and at
// random.
std::optional<std::string_view> FirstRegionHolding(const TextureScale& scale, const Fractions& fractions) {
  for (const calc::ClassRegion& region : scale.regions) {
    if (calc::InRegion(scale, region, fractions)) return region.name;
  }
  return std::nullopt;
}

TEST(Texture, ClassifyReadsAsTheRegionsDo) {
  struct Scale {
    const char* name;
    const TextureScale& scale;
    bool triangle;  // the three fractions add up to 100
  };
  const Scale scales[] = {
      {"美国制", calc::UsdaScale(), true},
      {"国际制", calc::IsssScale(), true},
      {"卡庆斯基制 灰化土类", calc::KachinskyScale(KachinskySoilType::Podzolic), false},
      {"卡庆斯基制 草原土及红黄壤类", calc::KachinskyScale(KachinskySoilType::SteppeAndRedYellow), false},
      {"卡庆斯基制 碱化及强碱化土类", calc::KachinskyScale(KachinskySoilType::Solonetzic), false},
      {"中国制", calc::ChinaScale(), false},
  };
  std::mt19937 random(20261221);
  std::uniform_real_distribution<double> percent(0.0, 100.0);
  std::uniform_int_distribution<int> half(0, 200);
  const double hairs[] = {0, 1e-12, -1e-12, 0.9e-9, -0.9e-9, 1.1e-9, -1.1e-9, 1e-6, -1e-6};
  std::uniform_int_distribution<std::size_t> hair(0, std::size(hairs) - 1);
  struct Kind {
    const char* name;
    std::function<double()> draw;
  };
  const Kind kinds[] = {
      {"on the half-percent grid", [&] { return half(random) / 2.0; }},
      {"a hair from the grid", [&] { return half(random) / 2.0 + hairs[hair(random)]; }},
      {"anywhere", [&] { return percent(random); }},
  };
  for (const Scale& scale : scales) {
    SCOPED_TRACE(scale.name);
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(kind.name);
      for (int n = 0; n < 20000; ++n) {
        Fractions f = {kind.draw(), kind.draw(), kind.draw()};
        if (scale.triangle) f[1] = 100 - f[0] - f[2];  // silt the rest, which may be a hair off the grid
        ASSERT_EQ(calc::Classify(scale.scale, f), FirstRegionHolding(scale.scale, f))
            << f[0] << ", " << f[1] << ", " << f[2];
      }
    }
  }
}

// ------------------------------------------------- the triangles' polygons

// The plane of the triangle in (sand, clay).
struct Planar {
  double x, y;
};
Planar OnPlane(const calc::TrianglePoint& p) { return {p.sand, p.clay}; }

double Cross(Planar o, Planar a, Planar b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool OnSegment(Planar p, Planar a, Planar b) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (std::fabs(Cross(a, b, p)) > 1e-9 * length) return false;
  return std::min(a.x, b.x) - 1e-9 <= p.x && p.x <= std::max(a.x, b.x) + 1e-9 && std::min(a.y, b.y) - 1e-9 <= p.y &&
         p.y <= std::max(a.y, b.y) + 1e-9;
}

enum class Side { Outside, Edge, Inside };

Side SideOf(const calc::ClassPolygon& polygon, Planar p) {
  bool inside = false;
  const std::size_t n = polygon.vertices.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Planar a = OnPlane(polygon.vertices[i]);
    const Planar b = OnPlane(polygon.vertices[j]);
    if (OnSegment(p, a, b)) return Side::Edge;
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside ? Side::Inside : Side::Outside;
}

double Area(const calc::ClassPolygon& polygon) {
  double twice = 0;
  const std::size_t n = polygon.vertices.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Planar a = OnPlane(polygon.vertices[j]);
    const Planar b = OnPlane(polygon.vertices[i]);
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2;
}

TEST(TrianglePolygons, TileTheTriangleOncePerClass) {
  struct System {
    const char* name;
    const TextureScale& scale;
    std::span<const calc::ClassPolygon> polygons;
  };
  const System systems[] = {{"美国制", calc::UsdaScale(), calc::UsdaPolygons()},
                            {"国际制", calc::IsssScale(), calc::IsssPolygons()}};
  for (const System& system : systems) {
    SCOPED_TRACE(system.name);
    std::set<std::string_view> names;
    double area = 0;
    for (const calc::ClassPolygon& polygon : system.polygons) {
      SCOPED_TRACE(polygon.name);
      EXPECT_TRUE(names.insert(polygon.name).second);
      for (const calc::TrianglePoint& v : polygon.vertices) EXPECT_DOUBLE_EQ(v.sand + v.silt + v.clay, 100);
      area += Area(polygon);
    }
    EXPECT_EQ(names, NamesOf(system.scale));
    EXPECT_NEAR(area, 100.0 * 100.0 / 2, 1e-9);  // the whole triangle, nothing twice
  }
}

TEST(TrianglePolygons, AgreeWithTheClassifierOnAFineGrid) {
  struct System {
    const char* name;
    const TextureScale& scale;
    std::span<const calc::ClassPolygon> polygons;
  };
  const System systems[] = {{"美国制", calc::UsdaScale(), calc::UsdaPolygons()},
                            {"国际制", calc::IsssScale(), calc::IsssPolygons()}};
  for (const System& system : systems) {
    SCOPED_TRACE(system.name);
    for (int sand = 0; sand <= 400; ++sand) {
      for (int clay = 0; sand + clay <= 400; ++clay) {
        const calc::TrianglePoint point = {sand / 4.0, (400 - sand - clay) / 4.0, clay / 4.0};
        const std::string_view name = calc::Classify(system.scale, {point.sand, point.silt, point.clay}).value_or("");
        const Planar p = OnPlane(point);
        bool touchesItsOwn = false;
        for (const calc::ClassPolygon& polygon : system.polygons) {
          const Side side = SideOf(polygon, p);
          if (side == Side::Inside) {
            ASSERT_EQ(name, polygon.name) << point.sand << " sand, " << point.clay << " clay, inside";
          }
          if (side != Side::Outside && name == polygon.name) touchesItsOwn = true;
        }
        ASSERT_TRUE(touchesItsOwn) << point.sand << " sand, " << point.clay << " clay: " << name;
      }
    }
  }
}

// ------------------------------------------------------------ whole samples

struct SampleCase {
  const char* name;
  Texts texts;  // coarse (">1.0mm") to fine ("<0.001mm")
  const char *usda, *isss, *kachinsky, *china;
};

TEST(SampleTexture, ClassesOfWholeSamples) {
  const SampleCase cases[] = {
      // Percent finer than 0.001 ... 1.0 mm: 10, 30, 40, 60, 70, 80, 90, 100.
      // USDA clay 10 + 20·log 2/log 3 = 22.62, silt 37.38, sand 40; ISSS clay
      // 22.62, silt 48.61 − 22.62 = 25.99, sand 51.39; physical clay 40;
      // 砂粒 40, 粗粉粒 20, 细黏粒 10.
      {"a loam", {"0", "10", "10", "10", "10", "20", "10", "20", "10"}, "壤土", "黏壤土", "中壤土", "砂壤"},
      {"the same taken relative to its total of 200", {"0", "20", "20", "20", "20", "40", "20", "40", "20"},
       "壤土", "黏壤土", "中壤土", "砂壤"},
      {"everything finer than 0.001 mm", {"0", "0", "0", "0", "0", "0", "0", "0", "100"}, "黏土", "重黏土", "重黏土",
       "极重黏土"},
      {"everything between 0.05 and 0.01 mm: ISSS silt 43.07 of it", {"0", "0", "0", "0", "0", "100", "0", "0", "0"},
       "粉土", "砂质壤土", "松砂土", "粉土"},
      {"everything coarser than 1.0 mm: sand, no fine earth", {"100", "0", "0", "0", "0", "0", "0", "0", "0"}, "砂土",
       "砂土及壤质砂土", "未定", "未定"},
      {"half gravel: 中国制 and 卡庆斯基制 read the fine earth", {"50", "0", "0", "0", "0", "20", "0", "0", "30"},
       "砂质黏壤土", "砂质黏土", "轻黏土", "极重黏土"},
      {"细黏粒 of 30 that adds to a hair less in binary", {"0", "8.9", "14.4", "4.3", "13.5", "10.9", "9.8", "8.2", "30"},
       "黏壤土", "壤质黏土", "重壤土", "轻黏土"},
      {"all zero", {"0", "0", "0", "0", "0", "0", "0", "0", "0"}, "未定", "未定", "未定", "未定"},
      {"empty fields", {"", "", "", "", "", "", "", "", ""}, "未定", "未定", "未定", "未定"},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const calc::SampleTexture texture = calc::SampleTextureOf(c.texts);
    EXPECT_EQ(texture.usda, c.usda);
    EXPECT_EQ(texture.isss, c.isss);
    EXPECT_EQ(texture.kachinsky, c.kachinsky);
    EXPECT_EQ(texture.china, c.china);
  }
}

TEST(SampleTexture, FractionsAndFiguresOfAHandWorkedSample) {
  const calc::SampleTexture texture = calc::SampleTextureOf({"0", "10", "10", "10", "10", "20", "10", "20", "10"});
  const double clay = 10 + 20 * std::log10(2.0) / std::log10(3.0);
  const double isssFiner = 40 + 20 * std::log10(2.0) / std::log10(5.0);
  ASSERT_TRUE(texture.fractions.has_value());
  const calc::TextureFractions& f = *texture.fractions;
  EXPECT_NEAR(f.usda[0], 40, 1e-12);
  EXPECT_NEAR(f.usda[1], 60 - clay, 1e-12);
  EXPECT_NEAR(f.usda[2], clay, 1e-12);
  EXPECT_NEAR(f.isss[0], 100 - isssFiner, 1e-12);
  EXPECT_NEAR(f.isss[1], isssFiner - clay, 1e-12);
  EXPECT_NEAR(f.isss[2], clay, 1e-12);
  EXPECT_NEAR(f.physicalClay.value_or(-1), 40, 1e-12);
  ASSERT_TRUE(f.china.has_value());
  EXPECT_NEAR((*f.china)[0], 40, 1e-12);
  EXPECT_NEAR((*f.china)[1], 20, 1e-12);
  EXPECT_NEAR((*f.china)[2], 10, 1e-12);
  EXPECT_EQ(texture.figures.d50, "0.02236");
  EXPECT_EQ(texture.figures.cu, "50.00");
  EXPECT_EQ(texture.figures.physicalClay, "40.0");
  EXPECT_EQ(texture.hint, "");
}

TEST(SampleTexture, TheSoilTypeChoosesTheKachinskyScale) {
  // Physical clay 40: the lower limit of 重壤土 in podzolic soils and of
  // 轻黏土 in solonetzic ones.
  const Texts loam = {"0", "10", "10", "10", "10", "20", "10", "20", "10"};
  EXPECT_EQ(calc::SampleTextureOf(loam, KachinskySoilType::Podzolic).kachinsky, "重壤土");
  EXPECT_EQ(calc::SampleTextureOf(loam, KachinskySoilType::SteppeAndRedYellow).kachinsky, "中壤土");
  EXPECT_EQ(calc::SampleTextureOf(loam, KachinskySoilType::Solonetzic).kachinsky, "轻黏土");
}

TEST(SampleTexture, HintSaysWhatTheFiguresRestOn) {
  struct Case {
    const char* name;
    Texts texts;
    const char* hint;
  };
  const Case cases[] = {
      {"adds up, no gravel", {"0", "10", "10", "10", "10", "20", "10", "20", "10"}, ""},
      {"gravel counted as 1–2 mm sand", {"10", "10", "10", "10", "10", "20", "10", "10", "10"},
       "美国制和国际制把“>1.0mm”一级计为砂粒，按 1～2 mm 的颗粒计。"},
      {"relative, with gravel", {"10", "10", "10", "10", "10", "20", "10", "10", "60"},
       "质地与粒径特征按九个径级占其合计 150% 的比例计算。美国制和国际制把“>1.0mm”一级计为砂粒，按 1～2 mm 的颗粒计。"},
      {"nothing to read", {"0", "0", "0", "0", "0", "0", "0", "0", "0"}, "九个径级的机械组成都是 0，质地与粒径特征未定。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calc::SampleTextureOf(c.texts).hint, c.hint);
  }
}

// The percentages read once, fine to coarse, give what the nine texts
// give: each class, figure and hint, whichever way they are read.
TEST(SampleTexture, FromPercentagesReadOnceAsFromTheTexts) {
  struct Case {
    const char* name;
    Texts texts;
    calc::ClassPercents percents;  // fine ("<0.001mm") to coarse
  };
  const Case cases[] = {
      {"hand-worked loam", {"0", "10", "10", "10", "10", "20", "10", "20", "10"}, {10, 20, 10, 20, 10, 10, 10, 10, 0}},
      {"relative, with gravel", {"10", "10", "10", "10", "10", "20", "10", "10", "60"},
       {60, 10, 10, 20, 10, 10, 10, 10, 10}},
      {"all sand finer than 0.25 mm", {"0", "0", "0", "100", "0", "0", "0", "0", "0"}, {0, 0, 0, 0, 0, 100, 0, 0, 0}},
      {"nothing to read", {"0", "0", "0", "0", "0", "0", "0", "0", "0"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const calc::SampleTexture read = calc::SampleTextureOfPercents(c.percents, KachinskySoilType::Podzolic);
    const calc::SampleTexture typed = calc::SampleTextureOf(c.texts, KachinskySoilType::Podzolic);
    EXPECT_EQ(read.usda, typed.usda);
    EXPECT_EQ(read.isss, typed.isss);
    EXPECT_EQ(read.kachinsky, typed.kachinsky);
    EXPECT_EQ(read.china, typed.china);
    const auto figures = [](const calc::GradingTexts& t) {
      return std::array<std::string, 8>{t.d10, t.d30, t.d50, t.d60, t.cu, t.cc, t.physicalClay, t.gravel};
    };
    EXPECT_EQ(figures(read.figures), figures(typed.figures));
    EXPECT_EQ(read.hint, typed.hint);
    EXPECT_EQ(read.fractions.has_value(), typed.fractions.has_value());
  }
  // The order is fine to coarse: the hand-worked loam's figures.
  const calc::SampleTexture loam = calc::SampleTextureOfPercents({10, 20, 10, 20, 10, 10, 10, 10, 0});
  EXPECT_EQ(loam.figures.d50, "0.02236");
  EXPECT_EQ(loam.figures.cu, "50.00");
  EXPECT_EQ(loam.kachinsky, "中壤土");
}

// What a batch's results hold, over many compositions of each kind: the
// texts are those the window shows, and each figure that is a number
// carries the number its text reads as (a results cell holds it without
// reading the text again); the others carry none.
TEST(TextureReading, FiguresCarryTheNumbersTheirTextsReadAs) {
  std::mt19937 random(20261221);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  std::uniform_int_distribution<int> whole(0, 40);
  std::uniform_int_distribution<std::size_t> position(0, calc::kSizeClasses - 1);
  struct Kind {
    const char* name;
    std::function<calc::ClassPercents()> draw;
  };
  const Kind kinds[] = {
      {"shares of 100 with two decimals",
       [&] {
         calc::ClassPercents p{};
         double total = 0;
         for (double& v : p) total += (v = share(random) * share(random));
         for (double& v : p) v = std::round(v / total * 10000) / 100;
         return p;
       }},
      {"whole percentages of any total, zeros among them",
       [&] {
         calc::ClassPercents p{};
         for (double& v : p) v = whole(random) % 3 == 0 ? 0 : whole(random);
         return p;
       }},
      {"everything in one class",
       [&] {
         calc::ClassPercents p{};
         p[position(random)] = 100;
         return p;
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (int n = 0; n < 3000; ++n) {
      const calc::ClassPercents percents = kind.draw();
      const calc::TextureReading reading = calc::TextureReadingOf(percents, KachinskySoilType::Solonetzic);
      const calc::SampleTexture shown = calc::SampleTextureOfPercents(percents, KachinskySoilType::Solonetzic);
      ASSERT_EQ(reading.usda, shown.usda);
      ASSERT_EQ(reading.isss, shown.isss);
      ASSERT_EQ(reading.kachinsky, shown.kachinsky);
      ASSERT_EQ(reading.china, shown.china);
      std::string hint;
      calc::AppendTextureHint(hint, reading.hint);
      ASSERT_EQ(hint, shown.hint);
      const calc::GradingTexts& t = reading.figures;
      const calc::GradingNumbers& v = reading.figureNumbers;
      const std::pair<const std::string&, double> figures[] = {
          {t.d10, v.d10}, {t.d30, v.d30}, {t.d50, v.d50}, {t.d60, v.d60},
          {t.cu, v.cu},   {t.cc, v.cc},   {t.physicalClay, v.physicalClay}, {t.gravel, v.gravel}};
      const calc::GradingTexts& s = shown.figures;
      const std::string* shownTexts[] = {&s.d10, &s.d30, &s.d50, &s.d60, &s.cu, &s.cc, &s.physicalClay, &s.gravel};
      for (std::size_t f = 0; f < std::size(figures); ++f) {
        const auto& [text, number] = figures[f];
        ASSERT_EQ(text, *shownTexts[f]);
        if (text.front() >= '0' && text.front() <= '9') {
          ASSERT_EQ(number, base::ParseNumber(text)) << text;
        } else {
          ASSERT_TRUE(std::isnan(number)) << text << " carries " << number;
        }
      }
    }
  }
}

}  // namespace
