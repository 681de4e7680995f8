// The warnings logged while it lives, from every thread, for tests of what a fault reports. They
// still reach the usual output.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

class LogCapture {
 public:
  LogCapture() {
    std::lock_guard guard(s_lock);
    s_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() {
    qInstallMessageHandler(m_previous);
    std::lock_guard guard(s_lock);
    s_active = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList warnings() const {
    std::lock_guard guard(s_lock);
    return m_warnings;
  }
  // The warnings that name `text`.
  QStringList warningsAbout(const QString& text) const { return warnings().filter(text); }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QtMessageHandler previous = nullptr;
    {
      std::lock_guard guard(s_lock);
      if (!s_active) return;
      if (type == QtWarningMsg) s_active->m_warnings << text;
      previous = s_active->m_previous;
    }
    if (previous) previous(type, context, text);
  }

  static inline std::mutex s_lock;
  static inline LogCapture* s_active = nullptr;
  QtMessageHandler m_previous = nullptr;
  QStringList m_warnings;
};
