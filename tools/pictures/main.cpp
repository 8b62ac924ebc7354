// quorvel_pictures: draws every picture and icon of Quorvel with QPainter.
//
// Usage: quorvel_pictures <res-dir>
// writes <res-dir>/bitmaps/<id>.png and <res-dir>/icons/quorvel-<size>.png.
// After changing a drawing, regenerate the committed images from a build
// tree with
//   ./tools/pictures/quorvel_pictures <source-dir>/res
// and commit them with res/pictures.qrc (a new file needs a line there).
// The bytes depend only on this code, Qt and the fonts AR PL UMing CN,
// WenQuanYi Micro Hei, DejaVu Serif and DejaVu Sans: nothing is dated or
// random, so the pictures test can compare a fresh run with res/.
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

#include "res/resource_ids.h"

using namespace Qt::StringLiterals;

namespace {

using pictures::DrawFunction;

enum class Depth { Rgb24, Palette8 };

struct Picture {
  int id;
  int width;
  int height;
  Depth depth;
  DrawFunction draw;
};

constexpr Picture kPictures[] = {
    {IDB_UNIT_DENSITY, 48, 20, Depth::Rgb24, pictures::DrawDensityUnit},
    {IDB_SYMBOL_LAMBDA_I, 20, 20, Depth::Rgb24, pictures::DrawClassShare},
    {IDB_SUM_FORMULA, 100, 40, Depth::Rgb24, pictures::DrawCompositionSum},
    {IDB_UNIT_AREA, 28, 20, Depth::Rgb24, pictures::DrawAreaUnit},
    {IDB_SYMBOL_U, 14, 20, Depth::Rgb24, pictures::DrawPermeability},
    {IDB_UNIT_PERMEABILITY, 72, 20, Depth::Rgb24, pictures::DrawSpeedUnit},
    {IDB_PI, 72, 20, Depth::Rgb24, pictures::DrawPi},
    {IDB_AIR_SHARE_FORMULA, 197, 21, Depth::Rgb24, pictures::DrawAirShareSum},
    {IDB_AIR_PERCENT_FORMULA, 133, 42, Depth::Rgb24, pictures::DrawAirPercentage},
    {IDB_GRAVITY_WATER_FORMULA, 183, 22, Depth::Rgb24, pictures::DrawGravityWater},
    {IDB_AIR_SHARE_SYMBOL, 21, 19, Depth::Rgb24, pictures::DrawAirShareSymbol},
    {IDB_AIR_PERCENT_SYMBOL, 44, 21, Depth::Rgb24, pictures::DrawAirPercentSymbol},
    {IDB_CAPILLARY_SHARE_FORMULA, 146, 21, Depth::Rgb24, pictures::DrawCapillaryShareSum},
    {IDB_CAPILLARY_PERCENT_FORMULA, 136, 40, Depth::Rgb24, pictures::DrawCapillaryPercentage},
    {IDB_CAPILLARY_PERCENT_SYMBOL, 42, 19, Depth::Rgb24, pictures::DrawCapillaryPercentSymbol},
    {IDB_CAPILLARY_SHARE_SYMBOL, 18, 20, Depth::Rgb24, pictures::DrawCapillaryShareSymbol},
    {IDB_CAPILLARY_WATER_FORMULA, 195, 23, Depth::Rgb24, pictures::DrawCapillaryWater},
    {IDB_INEFFECTIVE_SHARE_FORMULA, 140, 21, Depth::Rgb24, pictures::DrawIneffectiveShareSum},
    {IDB_INEFFECTIVE_SHARE_SYMBOL, 18, 17, Depth::Rgb24, pictures::DrawIneffectiveShareSymbol},
    {IDB_INEFFECTIVE_PERCENT_FORMULA, 131, 40, Depth::Rgb24, pictures::DrawIneffectivePercentage},
    {IDB_INEFFECTIVE_PERCENT_SYMBOL, 43, 24, Depth::Rgb24, pictures::DrawIneffectivePercentSymbol},
    {IDB_INEFFECTIVE_WATER_FORMULA, 183, 22, Depth::Rgb24, pictures::DrawIneffectiveWater},
    {IDB_FORMULA_NOTES, 795, 1824, Depth::Rgb24, pictures::DrawFormulaNotes},
    {IDB_REFERENCE_CHART, 4868, 1417, Depth::Palette8, pictures::DrawReferenceChart},
};

constexpr int kIconSizes[] = {16, 32, 48, 128, 256};

// 96 dots per inch, written into every file rather than taken from a screen.
constexpr int kDotsPerMeter = 3780;

bool Save(QImage image, const QString& path) {
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "quorvel_pictures: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

QImage Render(const Picture& picture) {
  QImage canvas(picture.width, picture.height, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  painter.setPen(Qt::black);
  picture.draw(painter, canvas.size());
  painter.end();
  if (picture.depth == Depth::Palette8) {
    return canvas.convertToFormat(QImage::Format_Indexed8, pictures::ChartPalette(),
                                  Qt::ThresholdDither);
  }
  return canvas.convertToFormat(QImage::Format_RGB888);
}

QImage RenderIcon(int size) {
  QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHints(QPainter::Antialiasing);
  pictures::DrawIcon(painter, canvas.size());
  painter.end();
  return canvas.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

int main(int argc, char** argv) {
  // Always the offscreen platform: no display needed, and the same font
  // set-up whatever the caller's session is.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvel_pictures <res-dir>\n");
    return 2;
  }
  const QDir res(QString::fromLocal8Bit(argv[1]));
  if (!res.mkpath(u"bitmaps"_s) || !res.mkpath(u"icons"_s)) {
    std::fprintf(stderr, "quorvel_pictures: cannot create folders in %s\n", argv[1]);
    return 1;
  }
  for (const Picture& picture : kPictures) {
    const QString path = res.filePath(QString(u"bitmaps/%1.png"_s).arg(picture.id));
    if (!Save(Render(picture), path)) return 1;
  }
  for (const int size : kIconSizes) {
    const QString path = res.filePath(QString(u"icons/quorvel-%1.png"_s).arg(size));
    if (!Save(RenderIcon(size), path)) return 1;
  }
  return 0;
}
