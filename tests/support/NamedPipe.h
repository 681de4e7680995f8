// A named pipe, for tests of code that must never read one. Opening a pipe for reading waits
// for a writer, and reading it waits for data: finishesAlone() releases such a reader once its
// time is up, so that the fault fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class NamedPipe {
 public:
  explicit NamedPipe(QString path) : m_path(std::move(path)) {
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
  }

  bool made() const { return m_made; }
  const QString& path() const { return m_path; }
  // Still a named pipe: nothing replaced it.
  bool isStillAPipe() const {
    struct stat info;
    return ::lstat(QFile::encodeName(m_path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
  }

  // See finishesAlone() below.
  bool finishesAlone(const std::function<void()>& work) const;

 private:
  QString m_path;
  bool m_made = false;
};

// Runs `work` on a thread of its own; true when it ends within `limit` by itself. Past the limit,
// writers come and go on the pipe at `pipePath` until `work` ends (a reader stuck on it sees the
// end of its data), and the answer is false.
inline bool finishesAlone(const std::function<void()>& work, const QString& pipePath,
                          std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  using namespace std::chrono_literals;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    work();
    done = true;
  });
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  const bool alone = done;
  while (!done) {
    const int fd = ::open(QFile::encodeName(pipePath).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    std::this_thread::sleep_for(5ms);
  }
  worker.join();
  return alone;
}

inline bool NamedPipe::finishesAlone(const std::function<void()>& work) const {
  return ::finishesAlone(work, m_path);
}
