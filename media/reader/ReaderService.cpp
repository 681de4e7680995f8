/*
 * Serves one file to the program over a connected socket. It opens the file, then sends an unasked
 * first reply carrying the errno or the file's size. It then answers each Request in turn: Read
 * with up to MaxReadBytes bytes through pread, and Size with a fresh fstat. It ends with status 0
 * when the program closes its end, and with status 1 when a send fails or an op is unknown.
 */
#include "media/reader/ReaderService.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/reader/ReaderProtocol.h"

namespace {

// Fails on end of stream (recv returning 0) as well as on error, so the program closing its end
// stops the serving loop.
bool receiveAll(int socket, void* data, size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = ::recv(socket, at, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= size_t(got);
  }
  return true;
}

bool sendAll(int socket, const void* data, size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    // With MSG_NOSIGNAL, a closed peer makes send fail with EPIPE instead of raising SIGPIPE.
    const ssize_t sent = ::send(socket, at, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += sent;
    size -= size_t(sent);
  }
  return true;
}

bool reply(int socket, int error, uint64_t value, const void* data = nullptr, uint32_t length = 0) {
  const reader::Reply header{error, length, value};
  // The payload is sent only when length is nonzero, so Size replies and error replies are a bare
  // header.
  return sendAll(socket, &header, sizeof header) && (length == 0 || sendAll(socket, data, length));
}

// Opened without blocking (a path that has become a pipe meanwhile would wait for a writer), then
// made blocking: reads of a regular file never return EAGAIN anyway.
int openRegularFile(const char* path, uint64_t* size) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // Errors come back negated, so a caller tells them from a descriptor by sign alone.
  if (fd < 0) return -errno;
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return -error;
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return -EISDIR;
  }
  if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
    ::close(fd);
    return -EINVAL;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *size = uint64_t(info.st_size);
  return fd;
}

}  // namespace

int ServeFileReads(const char* path, int socket) {
  uint64_t size = 0;
  const int fd = openRegularFile(path, &size);
  if (fd < 0) {
    // The open error reaches the program in the first reply; the process itself still exits with
    // 0.
    reply(socket, -fd, 0);
    return 0;
  }
  if (!reply(socket, 0, size)) return 1;

  std::vector<char> buffer(reader::MaxReadBytes);
  reader::Request request;
  while (receiveAll(socket, &request, sizeof request)) {
    switch (reader::Op(request.op)) {
      case reader::Op::Read: {
        // A longer request is answered with at most MaxReadBytes bytes, the size of the buffer.
        const uint32_t wanted = std::min(request.length, reader::MaxReadBytes);
        uint32_t got = 0;
        int error = 0;
        while (got < wanted) {
          const ssize_t n =
              ::pread(fd, buffer.data() + got, wanted - got, off_t(request.offset + got));
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) error = errno;
          // A zero return is the end of the file and no error: with a 10-byte file, offset 8 and
          // length 5 give got 2 and error 0.
          if (n <= 0) break;
          got += uint32_t(n);
        }
        // What was read before an error still counts; the error comes with the next read.
        if (!reply(socket, got > 0 ? 0 : error, 0, buffer.data(), got)) return 1;
        break;
      }
      case reader::Op::Size: {
        struct stat info;
        const int error = ::fstat(fd, &info) == 0 ? 0 : errno;
        if (!reply(socket, error, error == 0 ? uint64_t(info.st_size) : 0)) return 1;
        break;
      }
      default:
        // The service stops here without a reply, which closes the socket on the program.
        std::fprintf(stderr, "pictorel-reader: unknown request %u\n", request.op);
        return 1;
    }
  }
  ::close(fd);
  return 0;
}
