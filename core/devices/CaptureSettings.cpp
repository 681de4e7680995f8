/*
 * Formats a capture format for messages, and tells whether a device offers audio or video
 * controls.
 */
#include "core/devices/CaptureSettings.h"

QString CaptureFormat::text() const {
  QString rate;
  // 30/1 prints "30", 30000/1001 prints "29.97"; a denominator of zero or less leaves the rate
  // empty.
  if (rateDenominator > 0 && rateNumerator % rateDenominator == 0)
    rate = QString::number(rateNumerator / rateDenominator);
  else if (rateDenominator > 0)
    rate = QString::number(double(rateNumerator) / rateDenominator, 'f', 2);
  return QStringLiteral("%1 %2 x %3, %4 fps").arg(pixelFormat).arg(width).arg(height).arg(rate);
}

bool CaptureSettings::HasAudioControls() {
  for (const DeviceControl& control : Controls())
    if (control.audio) return true;
  return false;
}

bool CaptureSettings::HasVideoControls() {
  for (const DeviceControl& control : Controls())
    if (!control.audio) return true;
  return false;
}
