/*
 * Sorts what a path or an open descriptor refers to into the FileKind cases, using stat or fstat,
 * and gives the log wording and the system-style reason for each kind. The path form follows
 * symbolic links, and any failed lookup counts as Missing.
 */
#include "core/settings/FileKind.h"

#include <sys/stat.h>

#include <QFile>

namespace {

FileKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISFIFO(mode)) return FileKind::NamedPipe;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  // Every mode not matched above lands here, so Device also takes any other file type.
  return FileKind::Device;  // character and block devices
}

}  // namespace

FileKind fileKindOf(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info;
  // An empty encoded name is reported Missing without calling stat.
  if (name.isEmpty() || ::stat(name.constData(), &info) != 0) return FileKind::Missing;
  return kindOfMode(info.st_mode);
}

FileKind fileKindOf(int fd, qint64* size) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return FileKind::Missing;
  // `size` is written only when fstat succeeds.
  if (size) *size = info.st_size;
  return kindOfMode(info.st_mode);
}

QString fileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::Missing:
      return QStringLiteral("missing");
    case FileKind::Regular:
      return QStringLiteral("a file");
    case FileKind::Folder:
      return QStringLiteral("a folder");
    case FileKind::NamedPipe:
      return QStringLiteral("a named pipe");
    case FileKind::Device:
      return QStringLiteral("a device");
    case FileKind::Socket:
      return QStringLiteral("a socket");
  }
  // Reached only for a value outside the enum's cases.
  return {};
}

QString notRegularReason(FileKind kind) {
  switch (kind) {
    case FileKind::Folder:
      return QStringLiteral("Is a directory");  // as the system says it (EISDIR)
    case FileKind::NamedPipe:
      return QStringLiteral("Is a named pipe");
    case FileKind::Device:
      return QStringLiteral("Is a device");
    case FileKind::Socket:
      return QStringLiteral("Is a socket");
    // Missing and Regular get no reason text.
    default:
      return {};
  }
}
