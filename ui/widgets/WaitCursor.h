// A cursor shape over the whole program for as long as the object lives (the hourglass during a
// load or a scan, the arrow while a message waits for an answer).
#pragma once

#include <QApplication>

class OverrideCursor {
 public:
  explicit OverrideCursor(Qt::CursorShape shape = Qt::WaitCursor) {
    QApplication::setOverrideCursor(shape);
  }
  ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
  OverrideCursor(const OverrideCursor&) = delete;
  OverrideCursor& operator=(const OverrideCursor&) = delete;
};
