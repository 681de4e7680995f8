#include "core/sources/ReadableFile.h"

#include <QFile>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text/restext.h"

namespace {

QString cannotRead(const QString& path, int error) {
  return restext::FillPercentS(
      restext::LoadErrorCannotRead,
      {path, QString::fromStdString(std::generic_category().message(error))});
}

}  // namespace

QString fileReadProblem(const QString& path) {
  if (path.isEmpty() || path.contains(QChar(0))) return cannotRead(path, ENOENT);
  const QByteArray name = QFile::encodeName(path);
  struct stat info;
  // Links followed: a dangling link or a loop says so here.
  if (::stat(name.constData(), &info) != 0) return cannotRead(path, errno);
  if (!S_ISREG(info.st_mode)) return restext::FillPercentS(restext::LoadErrorNotAFile, {path});
  // Opened, not merely checked with access(): the answer is the one a read would get, for this
  // process's own rights. Without blocking, should the file have become a pipe meanwhile.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return cannotRead(path, errno);
  ::close(fd);
  return {};
}
