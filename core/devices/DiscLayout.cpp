/*
 * Tells an SVCD, VCD or DVD apart by which root folder holds which files, and lists that folder's
 * track files in play order. Folders are looked up through DiscVolume::ReadFolder. Names are
 * matched with whole-name wildcards, and names that the disc returns keep their own spelling. It
 * also builds the menu and description texts.
 */
#include "core/devices/DiscLayout.h"

#include <QRegularExpression>

namespace {

const QString Mpeg2Folder = QStringLiteral("MPEG2");
const QString MpegavFolder = QStringLiteral("MPEGAV");
const QString VideoTsFolder = QStringLiteral("VIDEO_TS");

// The folder's own spelling on the disc: the root entry whose name matches without regard to
// case; the given spelling when the root has none.
QString folderOnDisc(const DiscVolume& disc, const QString& folder) {
  for (const DiscEntry& entry : disc.ReadFolder(QString()))
    if (entry.isFolder && entry.name.compare(folder, Qt::CaseInsensitive) == 0) return entry.name;
  return folder;
}

bool holdsMpegTrack(const DiscVolume& disc, const QString& folder, bool withDat) {
  if (FolderHoldsFile(disc, folder, QStringLiteral("*.mpg"))) return true;
  // Only an MPEGAV folder counts ".dat" files, as MenuDiscKind shows.
  return withDat && FolderHoldsFile(disc, folder, QStringLiteral("*.dat"));
}

}  // namespace

QString DiscKindText(DiscKind kind) {
  switch (kind) {
    case DiscKind::Svcd:
      return QStringLiteral("SVCD");
    case DiscKind::Vcd:
      return QStringLiteral("(S)VCD");
    case DiscKind::Dvd:
      return QStringLiteral("DVD");
    case DiscKind::None:
      break;
  }
  return {};
}

bool MatchesWildcard(const QString& name, const QString& pattern) {
  const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                  pattern, QRegularExpression::UnanchoredWildcardConversion),
                              QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = re.match(name);
  // The conversion is unanchored, so the match must also start at 0 and cover the whole name.
  // "x.mpg.bak" matches "*.mpg" only up to "x.mpg", a length of 5 against 9, so it is refused.
  return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == name.size();
}

bool FolderHoldsFile(const DiscVolume& disc, const QString& folder, const QString& pattern) {
  for (const DiscEntry& entry : disc.ReadFolder(folder))
    if (MatchesWildcard(entry.name, pattern)) return !entry.isFolder;
  return false;
}

DiscKind MenuDiscKind(const DiscVolume& disc) {
  // SVCD is tested before VCD, so a disc with both MPEG2 and MPEGAV tracks is listed as SVCD.
  if (holdsMpegTrack(disc, Mpeg2Folder, false)) return DiscKind::Svcd;
  if (holdsMpegTrack(disc, MpegavFolder, true)) return DiscKind::Vcd;
  if (FolderHoldsFile(disc, VideoTsFolder, QStringLiteral("VTS_01_?.VOB"))) return DiscKind::Dvd;
  return DiscKind::None;
}

DiscTracks FindDiscTracks(const DiscVolume& disc) {
  DiscTracks found;
  if (holdsMpegTrack(disc, Mpeg2Folder, false)) {
    found.kind = DiscKind::Svcd;
    found.folder = folderOnDisc(disc, Mpeg2Folder);
  } else if (holdsMpegTrack(disc, MpegavFolder, true)) {
    found.kind = DiscKind::Vcd;
    found.folder = folderOnDisc(disc, MpegavFolder);
  } else {
    // This is reached even when VIDEO_TS holds nothing, so a disc without any track folder comes
    // back as DVD with no tracks.
    found.kind = DiscKind::Dvd;
    found.folder = folderOnDisc(disc, VideoTsFolder);
  }

  const std::vector<DiscEntry> entries = disc.ReadFolder(found.folder);
  // MPEG tracks in the order the disc holds them; a VCD's are ".dat" files.
  for (const DiscEntry& entry : entries) {
    if (entry.isFolder) continue;
    if (MatchesWildcard(entry.name, QStringLiteral("*.mpg")) ||
        (found.kind == DiscKind::Vcd && MatchesWildcard(entry.name, QStringLiteral("*.dat"))))
      found.tracks << entry.name;
  }
  // Then the first title set's parts, VTS_01_1.VOB on, up to the first number missing (0 is the
  // title set's menu, never a track).
  for (int n = 1;; ++n) {
    // Case is ignored when matching. With VTS_01_1, VTS_01_2 and VTS_01_4 on the disc, only the
    // first two are taken.
    const QString wanted = QStringLiteral("VTS_01_%1.VOB").arg(n);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const DiscEntry& entry) {
      return !entry.isFolder && entry.name.compare(wanted, Qt::CaseInsensitive) == 0;
    });
    if (it == entries.end()) break;
    found.tracks << it->name;
  }
  return found;
}

QString DiscMenuCaption(const QString& driveName, const QString& label, DiscKind kind) {
  // For None the kind text is empty, so the caption ends in three blanks.
  return driveName + QStringLiteral("   ") + label + QStringLiteral("   ") + DiscKindText(kind);
}

QString DiscDescription(DiscKind kind, const QString& driveName, const QString& label) {
  return DiscKindText(kind) + QLatin1Char(' ') + driveName + QStringLiteral(": ") + label;
}

QString TrackCountText(qsizetype count) {
  return QStringLiteral(" - (%1 track%2)")
      .arg(count)
      .arg(count > 1 ? QStringLiteral("s") : QString());
}
