// The capture format as a dialog: pixel format, size and frame rate, each list holding only what
// the device offers with the choices above it. OK keeps the choice for the device; it takes
// effect when the capture graph is built again.
#pragma once

#include <QDialog>

#include "core/devices/CaptureSettings.h"

class QComboBox;

class CaptureFormatDialog : public QDialog {
 public:
  explicit CaptureFormatDialog(CaptureSettings& settings, QWidget* parent = nullptr);

  // The format the three lists show now.
  std::optional<CaptureFormat> selectedFormat() const;
  QComboBox* pixelFormats() const { return m_pixelFormats; }
  QComboBox* sizes() const { return m_sizes; }
  QComboBox* rates() const { return m_rates; }
  void accept() override;

 private:
  void fillSizes(const CaptureFormat& wanted);
  void fillRates(const CaptureFormat& wanted);

  CaptureSettings& m_settings;
  QList<CaptureFormat> m_formats;
  QComboBox* m_pixelFormats = nullptr;
  QComboBox* m_sizes = nullptr;
  QComboBox* m_rates = nullptr;
};
