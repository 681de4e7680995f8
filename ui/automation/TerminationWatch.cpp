#include "ui/automation/TerminationWatch.h"

#include <QSocketNotifier>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The self-pipe of the termination signals: the handler only writes a byte; the event loop reads
// it and does the work.
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (g_signalPipe[1] >= 0) {
    const ssize_t written = write(g_signalPipe[1], &byte, 1);
    (void)written;  // a full pipe already holds a pending wake-up
  }
  errno = saved;
}

}  // namespace

TerminationWatch::TerminationWatch(QObject* parent, std::function<void()> onSignal)
    : QObject(parent), m_onSignal(std::move(onSignal)) {
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_signalPipe[0] = g_signalPipe[1] = -1;
    return;
  }
  m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {}
    m_onSignal();
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &m_previousTerm);
  sigaction(SIGINT, &action, &m_previousInt);
  m_installed = true;
}

TerminationWatch::~TerminationWatch() {
  if (!m_installed) return;
  sigaction(SIGTERM, &m_previousTerm, nullptr);
  sigaction(SIGINT, &m_previousInt, nullptr);
  delete m_notifier;  // before its descriptor goes
  for (int& fd : g_signalPipe) {
    close(fd);
    fd = -1;
  }
}
