// What the fuzz targets share: the input as a file for the readers that take a path.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

// Writes the input to one file of this process (replaced for each input) and returns its path.
inline QString InputAsFile(const uint8_t* data, size_t size, const QString& suffix) {
  static const QString base =
      QDir::tempPath() + QStringLiteral("/pictorel-fuzz-%1").arg(QCoreApplication::applicationPid());
  const QString path = base + suffix;
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  return path;
}

// Stops the run at a broken property: libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) __builtin_trap(); \
  } while (0)
