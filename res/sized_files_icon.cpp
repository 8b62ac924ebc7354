#include "res/sized_files_icon.h"

#include <QIconEngine>
#include <QPixmap>
#include <map>
#include <optional>

namespace {

// The plain pixmap of a size that has its own file is that file's picture,
// as Qt's own engine gives it; everything else (other sizes, the disabled
// and selected looks, painting) is left to Qt's engine, built with every
// file the first time it is needed.
class SizedFilesIconEngine final : public QIconEngine {
 public:
  explicit SizedFilesIconEngine(QList<SizedIconFile> files) : m_files(std::move(files)) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (const SizedIconFile* file = OwnFile(size, mode, state)) return Read(*file);
    return AllSizes().pixmap(size, mode, state);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    if (scale <= 1.0) return pixmap(size, mode, state);
    return AllSizes().pixmap(size, scale, mode, state);
  }

  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (OwnFile(size, mode, state) != nullptr) return size;
    return AllSizes().actualSize(size, mode, state);
  }

  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    if (mode != QIcon::Normal || state != QIcon::Off) return AllSizes().availableSizes(mode, state);
    QList<QSize> sizes;
    for (const SizedIconFile& file : m_files) sizes.append(QSize(file.size, file.size));
    return sizes;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    AllSizes().paint(painter, rect, Qt::AlignCenter, mode, state);
  }

  bool isNull() override { return m_files.isEmpty(); }
  QString key() const override { return QStringLiteral("SizedFilesIconEngine"); }
  QIconEngine* clone() const override { return new SizedFilesIconEngine(m_files); }

 private:
  const SizedIconFile* OwnFile(const QSize& size, QIcon::Mode mode, QIcon::State state) const {
    if (mode != QIcon::Normal || state != QIcon::Off || size.width() != size.height()) return nullptr;
    for (const SizedIconFile& file : m_files) {
      if (file.size == size.width()) return &file;
    }
    return nullptr;
  }

  QPixmap Read(const SizedIconFile& file) {
    auto found = m_read.find(file.size);
    if (found == m_read.end()) found = m_read.emplace(file.size, QPixmap(file.path)).first;
    return found->second;
  }

  QIcon& AllSizes() {
    if (!m_allSizes) {
      m_allSizes.emplace();
      for (const SizedIconFile& file : m_files) m_allSizes->addFile(file.path, QSize(file.size, file.size));
    }
    return *m_allSizes;
  }

  QList<SizedIconFile> m_files;
  std::map<int, QPixmap> m_read;
  std::optional<QIcon> m_allSizes;
};

}  // namespace

QIcon SizedFilesIcon(const QList<SizedIconFile>& files) { return QIcon(new SizedFilesIconEngine(files)); }
