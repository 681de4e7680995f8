// A disc made of folder listings, for the logic that reads what a disc holds.
#pragma once

#include <QMap>

#include "core/devices/DiscDrive.h"

class FakeDisc : public DiscVolume {
 public:
  FakeDisc(QString name = "/dev/sr0", QString label = "HOLIDAY")
      : m_name(std::move(name)), m_label(std::move(label)) {}
  // Adds `folder` (from the root) with its entries; a name ending in "/" is a folder.
  FakeDisc& with(const QString& folder, const QStringList& names) {
    std::vector<DiscEntry> entries;
    for (const QString& n : names)
      entries.push_back(n.endsWith('/') ? DiscEntry{n.chopped(1), true} : DiscEntry{n, false});
    m_folders[folder.toUpper()] = entries;
    m_root.push_back({folder, true});
    return *this;
  }
  QString Name() const override { return m_name; }
  QString VolumeLabel() const override { return m_label; }
  std::vector<DiscEntry> ReadFolder(const QString& folder) const override {
    if (folder.isEmpty()) return m_root;
    return m_folders.value(folder.toUpper());
  }
  QString TrackLocation(const QString& folder, const QString& name) const override {
    return m_name + "|" + folder + "/" + name;
  }

 private:
  QString m_name;
  QString m_label;
  std::vector<DiscEntry> m_root;
  QMap<QString, std::vector<DiscEntry>> m_folders;
};
