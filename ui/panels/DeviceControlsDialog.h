// A capture device's controls as a dialog: a slider for each number, a check box for each
// switch, a list for each menu and a button for each action; every change goes to the device at
// once, and "Defaults" puts every control back to the device's default. A control the device
// takes no value for now (read-only, inactive) is shown disabled.
#pragma once

#include <QDialog>
#include <QList>

#include "core/devices/CaptureSettings.h"

class QPushButton;

class DeviceControlsDialog : public QDialog {
 public:
  // `audio`: the sound controls only; otherwise the picture controls only.
  DeviceControlsDialog(CaptureSettings& settings, bool audio, QWidget* parent = nullptr);

  // The editor of a control (named "control<id>"); null when the dialog has none for it.
  QWidget* editorOf(uint32_t id) const;
  QPushButton* defaultsButton() const { return m_defaults; }
  void restoreDefaults();

 private:
  void setEditorValue(const DeviceControl& control, int64_t value);

  CaptureSettings& m_settings;
  QList<DeviceControl> m_controls;
  QPushButton* m_defaults = nullptr;
};
