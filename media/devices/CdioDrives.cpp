/*
 * Lists disc sources and opens one by name. DriveNames gives libcdio's device drives first, when
 * enabled, then each image folder's readable .cue and .iso files. Open hands any such name to
 * DiscAccess. CdioVolume wraps the resulting access: it answers label and folder queries through
 * it and keeps the name it was opened by.
 */
#include "media/devices/CdioDrives.h"

#include <cdio/cdio.h>

#include <QDir>
#include <QFileInfo>

#include "media/devices/DiscAccess.h"
#include "media/devices/px_discsrc.h"

namespace {

class CdioVolume : public DiscVolume {
 public:
  CdioVolume(QString name, std::unique_ptr<DiscAccess> access)
      : m_name(std::move(name)), m_access(std::move(access)) {}
  QString Name() const override { return m_name; }
  QString VolumeLabel() const override { return m_access->VolumeLabel(); }
  std::vector<DiscEntry> ReadFolder(const QString& folder) const override {
    return m_access->ReadFolder(folder);
  }
  QString TrackLocation(const QString& folder, const QString& name) const override {
    return DiscTrackLocation(m_name, folder, name);
  }

 private:
  QString m_name;
  std::unique_ptr<DiscAccess> m_access;
};

QStringList imageFoldersFromEnvironment() {
  // Empty parts are skipped, so an unset variable gives no folders and "a::b" gives two.
  const QString value = qEnvironmentVariable(DiscImagesVariable);
  return value.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

}  // namespace

CdioDrives::CdioDrives() : CdioDrives(imageFoldersFromEnvironment(), true) {}

CdioDrives::CdioDrives(QStringList imageFolders, bool withDrives)
    : m_imageFolders(std::move(imageFolders)), m_withDrives(withDrives) {}

QStringList CdioDrives::DriveNames() {
  QStringList names;
  if (m_withDrives) {
    // A null result gives no drive names. The list is null-terminated and must be freed through
    // cdio_free_device_list.
    if (char** devices = cdio_get_devices(DRIVER_DEVICE)) {
      for (char** device = devices; *device; ++device) names << QFile::decodeName(*device);
      cdio_free_device_list(devices);
    }
  }
  for (const QString& folder : m_imageFolders) {
    const QDir dir(folder);
    const QFileInfoList images =
        dir.entryInfoList({QStringLiteral("*.cue"), QStringLiteral("*.iso")},
                          QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    // Absolute paths, so each name can be passed back to Open. Within a folder, images sort by
    // name without regard to case, and folders keep their order.
    for (const QFileInfo& image : images) names << image.absoluteFilePath();
  }
  return names;
}

std::unique_ptr<DiscVolume> CdioDrives::Open(const QString& name) { return OpenDiscVolume(name); }

std::unique_ptr<DiscVolume> OpenDiscVolume(const QString& name) {
  std::unique_ptr<DiscAccess> access = DiscAccess::Open(name);
  // A name that holds no readable disc gives null, so Open fails rather than returning an empty
  // volume.
  if (!access) return nullptr;
  return std::make_unique<CdioVolume>(name, std::move(access));
}
