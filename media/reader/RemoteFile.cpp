#include "media/reader/RemoteFile.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "media/MediaLog.h"
#include "media/reader/ReaderProtocol.h"

extern char** environ;

namespace {

// A reader that has not answered this long after its wait was cancelled is left behind.
constexpr int StaleReplyGraceMs = 200;
// Opening happens while the pipeline changes state, on the thread that asked for the change:
// a file that does not even open in this long is given up.
constexpr int OpenTimeoutMs = 10'000;

// The reader program: beside the running program (the build tree, or a copy), where it is
// installed, or where this build made it.
QByteArray readerProgram() {
  static const QByteArray found = [] {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    QList<QByteArray> candidates;
    if (length > 0)
      candidates << QFileInfo(QString::fromLocal8Bit(self, length)).absolutePath().toLocal8Bit() +
                        "/pictorel-reader";
    candidates << QByteArray(PICTOREL_READER_INSTALLED) << QByteArray(PICTOREL_READER_BUILT);
    for (const QByteArray& candidate : candidates)
      if (::access(candidate.constData(), X_OK) == 0) return candidate;
    qCWarning(lcMedia) << "the file reader program is missing (looked for" << candidates
                       << "): files are read by the program itself, and a file that stops "
                          "answering can hold it";
    return QByteArray();
  }();
  return found;
}

// The reader ends once its socket closes; one that is stuck in the kernel ends when its read
// does. Either way it is waited for off every thread that matters.
void reap(int pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
}

}  // namespace

bool RemoteFile::ReaderAvailable() { return !readerProgram().isEmpty(); }

RemoteFile::RemoteFile(QByteArray path) : m_path(std::move(path)) {
  m_cancel = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_cancel < 0) qCWarning(lcMedia) << "no eventfd for the file reader:" << strerror(errno);
}

RemoteFile::~RemoteFile() {
  abandon();
  if (m_cancel >= 0) ::close(m_cancel);
}

void RemoteFile::Cancel() {
  m_cancelled = true;
  const uint64_t one = 1;
  if (m_cancel >= 0 && ::write(m_cancel, &one, sizeof one) < 0 && errno != EAGAIN)
    qCWarning(lcMedia) << "cannot signal the file reader's wait:" << strerror(errno);
}

void RemoteFile::Resume() {
  m_cancelled = false;
  uint64_t count = 0;
  if (m_cancel >= 0) (void)!::read(m_cancel, &count, sizeof count);
}

bool RemoteFile::start() {
  const QByteArray program = readerProgram();
  if (program.isEmpty() || m_cancel < 0) return false;
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    qCWarning(lcMedia) << "no socket for the file reader:" << strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
  // Not the program's output: a reader stuck in a read would keep a pipe the program writes to
  // (`pictorel ... | tee log`) open after the program has ended.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* const argv[] = {const_cast<char*>(program.constData()),
                        const_cast<char*>(m_path.constData()), nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(sockets[1]);
  if (error != 0) {
    qCWarning(lcMedia) << "cannot start the file reader" << program << ":" << strerror(error);
    ::close(sockets[0]);
    return false;
  }
  m_socket = sockets[0];
  m_pid = pid;
  m_replyOwed = false;
  return true;
}

void RemoteFile::abandon() {
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
  if (m_pid > 0) {
    // One stuck in a read does not die until the read returns; nothing here waits for that.
    if (m_replyOwed) ::kill(m_pid, SIGKILL);
    reap(m_pid);
  }
  m_pid = -1;
  m_replyOwed = false;
}

RemoteFile::Status RemoteFile::waitReadable(int timeoutMs) {
  pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_cancel, POLLIN, 0}};
  for (;;) {
    if (m_cancelled.load()) return Status::Cancelled;
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Status::Failed;
    if (ready == 0) {
      errno = ETIMEDOUT;
      return Status::Failed;
    }
    if (fds[1].revents & POLLIN) return Status::Cancelled;
    if (fds[0].revents) return Status::Ok;
  }
}

RemoteFile::Outcome RemoteFile::receive(void* data, size_t size, int timeoutMs) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const Status status = waitReadable(timeoutMs);
    if (status != Status::Ok) return {status, status == Status::Failed ? errno : 0, 0};
    const ssize_t got = ::recv(m_socket, at, size, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return {Status::Failed, got == 0 ? EPIPE : errno, 0};
    at += got;
    size -= size_t(got);
  }
  return {Status::Ok, 0, 0};
}

RemoteFile::Outcome RemoteFile::Open() {
  abandon();
  if (!start()) return {Status::Failed, ENOEXEC, 0};
  m_replyOwed = true;
  reader::Reply opened;
  const Outcome outcome = receive(&opened, sizeof opened, OpenTimeoutMs);
  if (outcome.status != Status::Ok) {
    abandon();
    return outcome;
  }
  m_replyOwed = false;
  if (opened.error != 0) {
    abandon();
    return {Status::Failed, opened.error, 0};
  }
  return {Status::Ok, 0, 0};
}

bool RemoteFile::drainStaleReply() {
  // The reply of a request whose wait was cancelled: read and dropped when it comes soon.
  pollfd fd{m_socket, POLLIN, 0};
  reader::Reply stale;
  size_t have = 0;
  while (have < sizeof stale) {
    if (::poll(&fd, 1, StaleReplyGraceMs) <= 0) return false;
    const ssize_t got =
        ::recv(m_socket, reinterpret_cast<char*>(&stale) + have, sizeof stale - have, MSG_DONTWAIT);
    if (got <= 0) return false;
    have += size_t(got);
  }
  std::vector<char> discard(std::min<size_t>(stale.length, reader::MaxReadBytes));
  size_t left = stale.length;
  while (left > 0) {
    if (::poll(&fd, 1, StaleReplyGraceMs) <= 0) return false;
    const ssize_t got =
        ::recv(m_socket, discard.data(), std::min(left, discard.size()), MSG_DONTWAIT);
    if (got <= 0) return false;
    left -= size_t(got);
  }
  m_replyOwed = false;
  return true;
}

RemoteFile::Outcome RemoteFile::request(uint32_t op, uint64_t offset, uint32_t length,
                                        uint64_t* value, uint8_t* data) {
  if (m_cancelled.load()) return {Status::Cancelled, 0, 0};
  if (m_socket >= 0 && m_replyOwed && !drainStaleReply()) {
    qCInfo(lcMedia) << "the file reader of" << m_path << "did not answer: starting another";
    abandon();
  }
  if (m_socket < 0) {
    const Outcome reopened = Open();
    if (reopened.status != Status::Ok) return reopened;
  }
  const reader::Request asked{op, length, offset};
  if (::send(m_socket, &asked, sizeof asked, MSG_NOSIGNAL) != ssize_t(sizeof asked)) {
    const int error = errno;
    abandon();
    return {Status::Failed, error, 0};
  }
  m_replyOwed = true;
  reader::Reply answer;
  Outcome outcome = receive(&answer, sizeof answer);
  if (outcome.status == Status::Ok && answer.length > length) outcome = {Status::Failed, EPROTO, 0};
  if (outcome.status == Status::Ok && answer.length > 0) {
    outcome = receive(data, answer.length);
    // Cut inside its data, the reply cannot be told from the next one: that reader goes.
    if (outcome.status == Status::Cancelled) abandon();
  }
  if (outcome.status == Status::Failed) abandon();
  if (outcome.status != Status::Ok) return outcome;  // Cancelled: the reply is still owed
  m_replyOwed = false;
  if (answer.error != 0) return {Status::Failed, answer.error, 0};
  if (value) *value = answer.value;
  return {Status::Ok, 0, answer.length};
}

RemoteFile::Outcome RemoteFile::Read(uint64_t offset, uint8_t* destination, size_t length) {
  size_t done = 0;
  while (done < length) {
    const uint32_t part = uint32_t(std::min<size_t>(length - done, reader::MaxReadBytes));
    const Outcome outcome =
        request(uint32_t(reader::Op::Read), offset + done, part, nullptr, destination + done);
    if (outcome.status != Status::Ok)
      return done > 0 && outcome.status == Status::Failed ? Outcome{Status::Ok, 0, done} : outcome;
    done += outcome.bytes;
    if (outcome.bytes < part) break;  // the end of the file
  }
  return {Status::Ok, 0, done};
}

RemoteFile::Outcome RemoteFile::Size(uint64_t* size) {
  return request(uint32_t(reader::Op::Size), 0, 0, size, nullptr);
}
