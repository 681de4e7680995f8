// The device's inputs as a dialog: each input by its connector and the device's own name; the
// one selected is routed at once.
#pragma once

#include <QDialog>
#include <memory>

#include "core/devices/CaptureSettings.h"

class QListWidget;

class InputsDialog : public QDialog {
 public:
  explicit InputsDialog(CaptureSettings& settings, QWidget* parent = nullptr);
  QListWidget* inputs() const { return m_list; }

 private:
  std::unique_ptr<TCrossbar> m_crossbar;
  QListWidget* m_list = nullptr;
};
