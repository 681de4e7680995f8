// Ends the program through the window's normal close path on SIGTERM or SIGINT.
#pragma once

#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

// Installs the handlers for its lifetime and calls `onSignal` on the event loop's thread.
class TerminationWatch : public QObject {
 public:
  TerminationWatch(QObject* parent, std::function<void()> onSignal);
  ~TerminationWatch() override;

 private:
  std::function<void()> m_onSignal;
  QSocketNotifier* m_notifier = nullptr;
  struct sigaction m_previousTerm {};
  struct sigaction m_previousInt {};
  bool m_installed = false;
};
