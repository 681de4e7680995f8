// A folder of files whose reads stop answering, mounted through FUSE by the stalling_fs twin for
// as long as the object lives. Files copied into Source() appear under Mounted().
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class StallingFiles {
 public:
  StallingFiles();
  ~StallingFiles();
  StallingFiles(const StallingFiles&) = delete;
  StallingFiles& operator=(const StallingFiles&) = delete;

  // Why the twin cannot run here (no FUSE device, no permission to mount); empty when it can.
  static QString Unavailable();

  QString Source() const { return m_folder.filePath("source"); }
  QString Mounted() const { return m_folder.filePath("mounted"); }
  // Mounts, serving the first `stallAfterBytes` of each file; false (with a message) when it
  // does not come up.
  bool Mount(qint64 stallAfterBytes, QString* problem);

 private:
  QTemporaryDir m_folder;
  QProcess m_twin;
};
