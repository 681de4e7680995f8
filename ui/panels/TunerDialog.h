// The TV tuner as a dialog: the television standard and the frequency (kHz), set on the device
// as they are chosen.
#pragma once

#include <QDialog>

#include "core/devices/CaptureSettings.h"

class QComboBox;
class QSpinBox;

class TunerDialog : public QDialog {
 public:
  explicit TunerDialog(CaptureSettings& settings, QWidget* parent = nullptr);
  QComboBox* standards() const { return m_standards; }
  QSpinBox* frequency() const { return m_frequency; }

 private:
  QComboBox* m_standards = nullptr;
  QSpinBox* m_frequency = nullptr;
};
