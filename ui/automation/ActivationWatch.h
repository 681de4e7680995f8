// Runs the pending command list when the window is first activated.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include "ui/window/main.h"

// Activating the window runs the pending command list. Where no activation ever comes (a bare
// X server without a window manager), the first turn of the event loop after the first show
// runs it all the same.
class ActivationWatch : public QObject {
 public:
  explicit ActivationWatch(TGrabForm* form) : QObject(form), m_form(form) {
    form->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_form) return false;
    if (event->type() == QEvent::WindowActivate) {
      m_activated = true;
      if (m_form->CommandListRunning()) return false;
      if (!m_form->HasPendingCommandList()) {
        m_form->FormActivate();  // nothing to run: only the stop request is cleared
        return false;
      }
      // Queued: a list runs long, and not inside the toolkit's activation handling.
      QMetaObject::invokeMethod(
          m_form,
          [form = m_form] {
            if (!form->CommandListRunning()) form->FormActivate();
          },
          Qt::QueuedConnection);
    } else if (event->type() == QEvent::Show && !m_shown) {
      m_shown = true;
      QTimer::singleShot(0, m_form, [this] {
        if (!m_activated && m_form->HasPendingCommandList() && !m_form->CommandListRunning())
          m_form->FormActivate();
      });
    }
    return false;
  }

 private:
  TGrabForm* m_form;
  bool m_activated = false;
  bool m_shown = false;
};
