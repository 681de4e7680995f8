// The system calls the V4L2 settings make, behind one seam: the program uses the kernel's own,
// the tests a twin that answers as a driver would.
#pragma once

#include <memory>

namespace v4l2 {

class Calls {
 public:
  virtual ~Calls() = default;
  // As the system calls: -1 with errno set when they fail.
  virtual int open(const char* path, int flags) = 0;
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual int close(int fd) = 0;
};

// The kernel's calls, each retried when a signal interrupts it.
std::shared_ptr<Calls> SystemCalls();

}  // namespace v4l2
