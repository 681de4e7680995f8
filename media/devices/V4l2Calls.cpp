/*
 * Forwards the Calls interface to the kernel's open, ioctl and close, retrying open and ioctl
 * while a signal interrupts them.
 */
#include "media/devices/V4l2Calls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace v4l2 {
namespace {

class KernelCalls : public Calls {
 public:
  int open(const char* path, int flags) override {
    int fd;
    do {
      fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
  }
  int ioctl(int fd, unsigned long request, void* argument) override {
    int result;
    do {
      result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
  }
  // Not retried: after EINTR the descriptor is already gone on Linux.
  int close(int fd) override { return ::close(fd); }
};

}  // namespace

std::shared_ptr<Calls> SystemCalls() {
  // Made once, on first use, and the same instance is handed to every caller.
  static const std::shared_ptr<Calls> calls = std::make_shared<KernelCalls>();
  return calls;
}

}  // namespace v4l2
