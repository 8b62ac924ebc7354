// Every picture and icon as the program gets it from its resources: the
// exact pixel size and PNG depth of each, real content in each, and the
// committed files being exactly what the generator draws today.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <ostream>

namespace {

// PNG colour types of the IHDR chunk.
constexpr int kRgb = 2;
constexpr int kPalette = 3;
constexpr int kRgba = 6;

struct Expected {
  const char* path;  // resource path below ":/"
  int width;
  int height;
  int colourType;
};

constexpr Expected kExpected[] = {
    {"bitmaps/130.png", 48, 20, kRgb},    {"bitmaps/131.png", 20, 20, kRgb},
    {"bitmaps/132.png", 100, 40, kRgb},   {"bitmaps/133.png", 28, 20, kRgb},
    {"bitmaps/134.png", 14, 20, kRgb},    {"bitmaps/135.png", 72, 20, kRgb},
    {"bitmaps/136.png", 72, 20, kRgb},    {"bitmaps/150.png", 197, 21, kRgb},
    {"bitmaps/151.png", 133, 42, kRgb},   {"bitmaps/152.png", 183, 22, kRgb},
    {"bitmaps/153.png", 21, 19, kRgb},    {"bitmaps/154.png", 44, 21, kRgb},
    {"bitmaps/155.png", 146, 21, kRgb},   {"bitmaps/156.png", 136, 40, kRgb},
    {"bitmaps/157.png", 42, 19, kRgb},    {"bitmaps/158.png", 18, 20, kRgb},
    {"bitmaps/159.png", 195, 23, kRgb},   {"bitmaps/160.png", 140, 21, kRgb},
    {"bitmaps/161.png", 18, 17, kRgb},    {"bitmaps/162.png", 131, 40, kRgb},
    {"bitmaps/163.png", 43, 24, kRgb},    {"bitmaps/164.png", 183, 22, kRgb},
    {"bitmaps/177.png", 795, 1824, kRgb}, {"bitmaps/179.png", 4868, 1417, kPalette},
    {"icons/quorvel-16.png", 16, 16, kRgba},
    {"icons/quorvel-32.png", 32, 32, kRgba},
    {"icons/quorvel-48.png", 48, 48, kRgba},
    {"icons/quorvel-128.png", 128, 128, kRgba},
    {"icons/quorvel-256.png", 256, 256, kRgba},
};

void PrintTo(const Expected& e, std::ostream* os) { *os << e.path; }

QSet<QString> ExpectedPaths() {
  QSet<QString> paths;
  for (const Expected& e : kExpected) paths.insert(QString::fromLatin1(e.path));
  return paths;
}

// Relative paths of the files below `root` (a folder or ":/").
QSet<QString> FilesBelow(const QString& root) {
  QSet<QString> paths;
  const QDir base(root);
  for (const char* folder : {"bitmaps", "icons"}) {
    QDirIterator it(base.filePath(QString::fromLatin1(folder)), QDir::Files);
    while (it.hasNext()) paths.insert(base.relativeFilePath(it.next()));
  }
  return paths;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::uint32_t BigEndian32(const QByteArray& bytes, int at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

class Picture : public testing::TestWithParam<Expected> {};

TEST(Resources, HoldExactlyThePicturesAndIcons) {
  EXPECT_EQ(FilesBelow(QStringLiteral(":/")), ExpectedPaths());
}

TEST_P(Picture, HeaderGivesSizeAndDepth) {
  const Expected& e = GetParam();
  const QByteArray png = ReadAll(QStringLiteral(":/") + QString::fromLatin1(e.path));
  ASSERT_GE(png.size(), 33) << e.path;
  EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
  // The first chunk is IHDR: width, height, bit depth, colour type.
  ASSERT_EQ(png.mid(12, 4), QByteArray("IHDR"));
  EXPECT_EQ(BigEndian32(png, 16), static_cast<std::uint32_t>(e.width));
  EXPECT_EQ(BigEndian32(png, 20), static_cast<std::uint32_t>(e.height));
  EXPECT_EQ(static_cast<int>(png[24]), 8) << "bits per sample";
  EXPECT_EQ(static_cast<int>(png[25]), e.colourType);
}

TEST_P(Picture, LoadsWithItsSizeAndHasContent) {
  const Expected& e = GetParam();
  const QImage image(QStringLiteral(":/") + QString::fromLatin1(e.path));
  ASSERT_FALSE(image.isNull()) << e.path;
  EXPECT_EQ(image.size(), QSize(e.width, e.height));
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  if (e.colourType == kRgba) {
    // An icon: transparent corner, opaque middle.
    EXPECT_EQ(qAlpha(argb.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(argb.pixel(e.width / 2, e.height / 2)), 255);
    return;
  }
  // Dark drawing on a white ground.
  EXPECT_EQ(argb.pixel(0, 0), qRgb(255, 255, 255));
  int dark = 0;
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) dark += qGray(argb.pixel(x, y)) < 96;
  }
  EXPECT_GT(dark, e.width * e.height / 100) << e.path;
}

INSTANTIATE_TEST_SUITE_P(All, Picture, testing::ValuesIn(kExpected),
                         [](const testing::TestParamInfo<Expected>& param) {
                           return QString::fromLatin1(param.param.path)
                               .replace(QLatin1Char('/'), QLatin1Char('_'))
                               .replace(QLatin1Char('-'), QLatin1Char('_'))
                               .replace(QStringLiteral(".png"), QString())
                               .toStdString();
                         });

TEST(Regeneration, GeneratorDrawsTheCommittedFilesByteForByte) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  QProcess generator;
  generator.setProcessChannelMode(QProcess::ForwardedChannels);
  generator.start(QStringLiteral(QUORVEL_PICTURES_GENERATOR), {out.path()});
  ASSERT_TRUE(generator.waitForFinished(-1));
  ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(generator.exitCode(), 0);

  const QString committed = QStringLiteral(QUORVEL_RES_DIR);
  EXPECT_EQ(FilesBelow(out.path()), ExpectedPaths());
  for (const Expected& e : kExpected) {
    const QString path = QString::fromLatin1(e.path);
    const QByteArray fresh = ReadAll(QDir(out.path()).filePath(path));
    ASSERT_FALSE(fresh.isEmpty()) << e.path;
    EXPECT_TRUE(fresh == ReadAll(QDir(committed).filePath(path)))
        << e.path << " differs from a fresh run: regenerate res/ (see tools/pictures/main.cpp)";
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
