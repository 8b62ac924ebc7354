// An icon whose sizes lie in separate files, read only when a size is asked
// for: a window shows one size at start, and reading them all costs as much
// as drawing its texts.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>

struct SizedIconFile {
  int size;  // the file's picture is size x size
  QString path;
};

QIcon SizedFilesIcon(const QList<SizedIconFile>& files);
