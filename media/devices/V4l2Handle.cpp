/*
 * Owns one open descriptor: Open makes it through the given Calls, call runs every ioctl on it and
 * keeps the errno of a failure, and the destructor closes it once the last shared owner lets go.
 */
#include "media/devices/V4l2Handle.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "media/MediaLog.h"

std::shared_ptr<V4l2Handle> V4l2Handle::Open(const QString& path,
                                             std::shared_ptr<v4l2::Calls> calls) {
  // No calls to reach the device with means no handle.
  if (!calls) return nullptr;
  const int fd = calls->open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    qCWarning(lcMedia) << "no settings for" << path << ":" << std::strerror(errno);
    return nullptr;
  }
  return std::shared_ptr<V4l2Handle>(new V4l2Handle(std::move(calls), path, fd));
}

V4l2Handle::~V4l2Handle() {
  if (m_calls->close(m_fd) < 0)
    qCWarning(lcMedia) << "closing" << m_path << "failed:" << std::strerror(errno);
}

bool V4l2Handle::call(unsigned long request, void* argument, const char* what, bool quiet) {
  if (m_calls->ioctl(m_fd, request, argument) >= 0) return true;
  m_lastError = errno;
  if (!quiet) qCWarning(lcMedia) << m_path << what << "failed:" << std::strerror(m_lastError);
  return false;
}
