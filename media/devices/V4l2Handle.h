// An opened V4L2 device node shared by the parts of its settings: the calls it is reached by,
// its path for the log, and the error of its last failed call.
#pragma once

#include <QString>
#include <memory>

#include "media/devices/V4l2Calls.h"

class V4l2Handle {
 public:
  // Null (and logged) when the node cannot be opened.
  static std::shared_ptr<V4l2Handle> Open(const QString& path, std::shared_ptr<v4l2::Calls> calls);
  ~V4l2Handle();
  V4l2Handle(const V4l2Handle&) = delete;
  V4l2Handle& operator=(const V4l2Handle&) = delete;

  // The ioctl; a failure is logged with what was asked unless `quiet` (the end of a listing),
  // and its errno kept in lastError().
  bool call(unsigned long request, void* argument, const char* what, bool quiet = false);
  int lastError() const { return m_lastError; }
  const QString& path() const { return m_path; }

 private:
  V4l2Handle(std::shared_ptr<v4l2::Calls> calls, QString path, int fd)
      : m_calls(std::move(calls)), m_path(std::move(path)), m_fd(fd) {}

  std::shared_ptr<v4l2::Calls> m_calls;
  QString m_path;
  int m_fd = -1;
  int m_lastError = 0;
};
