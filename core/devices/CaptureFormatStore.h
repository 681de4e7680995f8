// The format chosen for each capture device, kept for its next openings in a small ini file
// beside the user's settings: one section per device identity.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

#include "core/devices/CaptureSettings.h"

class CaptureFormatStore {
 public:
  explicit CaptureFormatStore(QString path) : m_path(std::move(path)) {}
  // $XDG_CONFIG_HOME/Velmoran/CaptureFormats.conf
  static QString standardPath();

  // Nothing when none was kept for that device, or what was kept is not a format.
  std::optional<CaptureFormat> Load(const QString& deviceId) const;
  // Replaces the file in one step; false (and logged) when it could not be written.
  bool Save(const QString& deviceId, const CaptureFormat& format) const;
  const QString& path() const { return m_path; }

 private:
  QString m_path;
};

// The format chosen for one device: what was kept for it when the device offers it still, and
// each new choice kept again.
class KeptFormat {
 public:
  KeptFormat(std::shared_ptr<const CaptureFormatStore> store, QString deviceId)
      : m_store(std::move(store)), m_deviceId(std::move(deviceId)) {}
  // Reads the kept choice; it is dropped when `offered` does not hold it, with a note.
  void load(const QList<CaptureFormat>& offered);
  const std::optional<CaptureFormat>& chosen() const { return m_chosen; }
  void choose(const CaptureFormat& format);
  // The choice for a stream from what the device offers now (its input or standard may have
  // changed since): nothing, with a note, when the device no longer offers it; the choice is
  // kept for when it does again. An empty `offeredNow` (not known) takes the choice as it is.
  std::optional<CaptureFormat> forStream(const QList<CaptureFormat>& offeredNow);
  // What the user should know of the device's own choice replacing the kept one; emptied.
  QStringList takeNotes() { return std::exchange(m_notes, {}); }

 private:
  std::shared_ptr<const CaptureFormatStore> m_store;
  QString m_deviceId;
  std::optional<CaptureFormat> m_chosen;
  QStringList m_notes;
};
