// Optical drives and disc images as the disc source and the disc menu see them: a list of names
// (a drive's device path, an image's path) and, for a name holding a readable disc, its volume
// label, its folders and a location the media graph can play a file of it from. The media layer
// implements them over the disc libraries; tests may give a disc of their own.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One entry of a disc folder, as the disc lists it (no version suffix, no "." or "..").
struct DiscEntry {
  QString name;
  bool isFolder = false;
};

// A readable disc: in a drive, or a disc image.
class DiscVolume {
 public:
  virtual ~DiscVolume() = default;
  // The device or image path the disc was opened from.
  virtual QString Name() const = 0;
  // The volume identifier, trailing blanks removed; empty when it cannot be read.
  virtual QString VolumeLabel() const = 0;
  // The entries of a folder given from the disc's root ("MPEGAV", "VIDEO_TS"), in the order the
  // disc holds them; the folder's name is compared without regard to case. Empty when there is
  // no such folder or it cannot be read.
  virtual std::vector<DiscEntry> ReadFolder(const QString& folder) const = 0;
  // What the media graph renders for the file `folder`/`name` of this disc.
  virtual QString TrackLocation(const QString& folder, const QString& name) const = 0;
};

// The drives and images the disc menu offers.
class DiscDrives {
 public:
  virtual ~DiscDrives() = default;
  // Every optical drive, then every disc image, each by its device or image path.
  virtual QStringList DriveNames() = 0;
  // The disc in `name`; null when there is none or it cannot be read.
  virtual std::unique_ptr<DiscVolume> Open(const QString& name) = 0;
};
