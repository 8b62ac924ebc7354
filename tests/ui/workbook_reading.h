// Reads a workbook the program wrote, through the store's own codec.
#pragma once

#include <QFile>
#include <QString>
#include <vector>

#include "store/xls_workbook.h"

namespace uitest {

// Gives tests the rows of the "data" sheet or a file's raw bytes and writes bytes out, answering
// an unopenable file with an empty result or no write.
inline std::vector<xls::Row> ReadDataSheet(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  // This pointer aims into bytes, which must stay alive until Parse and ReadSheet have finished.
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  return xls::Workbook::Parse({data, static_cast<std::size_t>(bytes.size())}).ReadSheet("data");
}

inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

}  // namespace uitest
