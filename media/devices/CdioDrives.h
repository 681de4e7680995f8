// The optical drives libcdio lists and the disc images of the folders named by
// PICTOREL_DISC_IMAGES, as the disc menu and the disc source use them.
#pragma once

#include <QStringList>

#include "core/devices/DiscDrive.h"

// Environment variable: folders (separated by ":") whose ".cue" and ".iso" files are offered as
// discs after the real drives.
inline constexpr const char* DiscImagesVariable = "PICTOREL_DISC_IMAGES";

class CdioDrives : public DiscDrives {
 public:
  // The machine's drives and the folders of PICTOREL_DISC_IMAGES.
  CdioDrives();
  // Only the images of `imageFolders`, and the drives when `withDrives` (tests leave them out, so
  // that a disc in the machine does not change what they see).
  CdioDrives(QStringList imageFolders, bool withDrives);

  QStringList DriveNames() override;
  std::unique_ptr<DiscVolume> Open(const QString& name) override;

 private:
  QStringList m_imageFolders;
  bool m_withDrives = true;
};

// A readable disc as a DiscVolume; null when there is none at `name`.
std::unique_ptr<DiscVolume> OpenDiscVolume(const QString& name);
