// The texture classes of calc/texture as the 质地三角图 draws them: the
// triangles' polygons in the plane, 卡庆斯基制's bands along physical clay
// and 中国制's bar and plane. Only shapes are made here; every limit is the
// scale's own.
#pragma once

#include <string>
#include <vector>

#include "calc/chart_data.h"
#include "calc/texture.h"

namespace calc {

// A class polygon of the triangle (UsdaPolygons(), IsssPolygons()) in the plane.
std::vector<ChartPoint> PlanePolygon(const ClassPolygon& polygon);

// A class over one fraction: from ≤ it < to, within 0 to 100 %.
struct ScaleBand {
  std::string name;
  double from = 0;
  double to = 100;
};

// 卡庆斯基制's classes along physical clay, low to high, from its scale.
std::vector<ScaleBand> KachinskyBands(const TextureScale& scale);

// A class drawn as a region of the plane.
struct PlaneRegion {
  std::string name;
  std::vector<ChartPoint> vertices;  // in order around it
};

// 中国制 drawn from its scale: 细黏粒 decides the clay group alone (bands
// along it); below the clay group's lower limit the sand and loam classes
// are regions of a plane of 砂粒 (x) against 粗粉粒 (y), within the part
// where they leave room for each other (砂粒 + 粗粉粒 ≤ 100).
struct ChinaChart {
  std::vector<PlaneRegion> plane;
  std::vector<ScaleBand> clayBands;
  ScaleBand planeBand;  // the 细黏粒 the plane stands for
};
ChinaChart ChinaChartOf(const TextureScale& scale);

}  // namespace calc
