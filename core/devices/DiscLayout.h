// What kind of video disc a disc is and which files are its tracks, from its folders alone.
#pragma once

#include <QString>
#include <QStringList>

#include "core/devices/DiscDrive.h"

enum class DiscKind { None, Svcd, Vcd, Dvd };

// The menu's kind text: "SVCD", "(S)VCD", "DVD"; empty for None.
QString DiscKindText(DiscKind kind);

// "*" and "?" matched without regard to case.
bool MatchesWildcard(const QString& name, const QString& pattern);

// Whether the first entry of `folder` matching `pattern` is a file (not a folder).
bool FolderHoldsFile(const DiscVolume& disc, const QString& folder, const QString& pattern);

// The kind the disc menu lists: SVCD when MPEG2 holds an ".mpg" file, else (S)VCD when MPEGAV
// holds an ".mpg" or ".dat" file (VCD tracks are "AVSEQnn.DAT"), else DVD when VIDEO_TS holds a
// "VTS_01_?.VOB" file, else None (the disc is not listed).
DiscKind MenuDiscKind(const DiscVolume& disc);

// The tracks the disc source plays: the kind (SVCD, (S)VCD, and DVD otherwise), the folder of
// the tracks as the disc spells it, and the tracks' file names in the order they are played.
struct DiscTracks {
  DiscKind kind = DiscKind::Dvd;
  QString folder;
  QStringList tracks;
};
DiscTracks FindDiscTracks(const DiscVolume& disc);

// "/dev/sr0   LABEL   (S)VCD": the menu item of a disc.
QString DiscMenuCaption(const QString& driveName, const QString& label, DiscKind kind);
// "(S)VCD /dev/sr0: LABEL": the start of the disc source's description.
QString DiscDescription(DiscKind kind, const QString& driveName, const QString& label);
// " - (2 tracks)", " - (1 track)".
QString TrackCountText(qsizetype count);
