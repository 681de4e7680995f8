/*
 * Drives the stalling_fs twin over two folders in a temporary folder. Files copied into the source
 * before Mount appear under the mount point. Mount starts the twin and polls until the mount lists
 * a file, and the destructor unmounts and stops the twin. Unavailable says beforehand whether FUSE
 * can be used here.
 */
#include "tests/program/StallingFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

StallingFiles::StallingFiles() {
  QDir(m_folder.path()).mkpath("source");
  QDir(m_folder.path()).mkpath("mounted");
}

StallingFiles::~StallingFiles() {
  // There is nothing to unmount when the twin never started or has already ended.
  if (m_twin.state() == QProcess::NotRunning) return;
  // Unmounted, the held reads fail and whatever held them (the program's readers) ends.
  QProcess::execute("fusermount3", {"-u", "-z", Mounted()});
  m_twin.terminate();
  // A twin that ignores the terminate request is killed after 5 s.
  if (!m_twin.waitForFinished(5000)) {
    m_twin.kill();
    m_twin.waitForFinished(5000);
  }
}

QString StallingFiles::Unavailable() {
#ifndef PICTOREL_STALLING_FS
  return QStringLiteral("the stalling file system twin was not built (no fuse3 development files)");
#else
  const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return QStringLiteral("/dev/fuse cannot be opened here");
  ::close(fd);
  if (QStandardPaths::findExecutable("fusermount3").isEmpty())
    return QStringLiteral("fusermount3 is not installed");
  return {};
#endif
}

bool StallingFiles::Mount(qint64 stallAfterBytes, QString* problem) {
#ifndef PICTOREL_STALLING_FS
  *problem = Unavailable();
  return false;
#else
  m_twin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_twin.start(QStringLiteral(PICTOREL_STALLING_FS),
               {Source(), Mounted(), QString::number(stallAfterBytes)});
  if (!m_twin.waitForStarted(5000)) {
    *problem = "the twin did not start: " + m_twin.errorString();
    return false;
  }
  // Up once the mount shows the source's files (the source holds at least one).
  for (int waitedMs = 0; waitedMs < 10'000; waitedMs += 50) {
    // Checks every 50 ms for up to 10 s; a mount that shows no file times out.
    if (!QDir(Mounted()).entryList(QDir::Files).isEmpty()) return true;
    // A twin that has exited will not mount, so the wait stops early.
    if (m_twin.state() == QProcess::NotRunning) break;
    QThread::msleep(50);
  }
  *problem = "the twin did not mount " + Mounted();
  return false;
#endif
}
