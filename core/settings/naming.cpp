/*
 * Builds picture file names and the values around them. The root is either the stored Root or the
 * start of the video file's name. A name is folder + root + "_" + padded number or timecode +
 * extension, and is returned with whether that file already exists. Helpers pad and advance the
 * counter, pick what a destination label should open, and turn a chosen path into its folder.
 */
#include "core/settings/naming.h"

#include <QFileInfo>
#include <algorithm>

#include "core/settings/PSFunctions.h"
#include "core/settings/Preferences.h"

// Copies only the settings the root depends on, so computeRoot needs no record.
RootInputs rootInputs(const TPrefs& prefs, bool sourceIsVideoFile, const QString& sourcePath) {
  RootInputs in;
  in.sourceIsVideoFile = sourceIsVideoFile;
  in.sourcePath = sourcePath;
  in.UseVideoName = prefs.UseVideoName;
  in.LimitLength = prefs.LimitLength;
  in.RootLength = prefs.RootLength;
  in.Root = prefs.Root;
  return in;
}

// Example: "/v/holiday.trip.mp4" gives "holiday", up to its first dot; with LimitLength and
// RootLength 4 it gives "holi". A name starting with a dot gives the empty root.
QString computeRoot(const RootInputs& in) {
  if (!in.sourceIsVideoFile || !in.UseVideoName) return in.Root;
  const QString name = in.sourcePath.mid(in.sourcePath.lastIndexOf(u'/') + 1);
  qsizetype n = name.indexOf(u'.');  // -1 without a dot: the empty root
  if (in.LimitLength && n > in.RootLength) n = in.RootLength;
  return n > 0 ? name.left(n) : QString();
}

NameInputs nameInputs(const TPrefs& prefs, const QString& currentRoot, const QString& numberText,
                      const QString& timecodeText) {
  NameInputs in;
  in.PicturesFolder = prefs.PicturesFolder;
  in.NameSuffixKind = prefs.NameSuffixKind;
  in.ImageExtension = prefs.ImageExtension;
  in.CurrentRoot = currentRoot;
  in.numberText = numberText;
  in.timecodeText = timecodeText;
  return in;
}

QString pictureExtension(int imageExtension) {
  switch (imageExtension) {
    case ExtensionJpeg:
      return QStringLiteral(".jpg");
    case ExtensionPng:
      return QStringLiteral(".png");
    default:
      return QStringLiteral(".bmp");
  }
}

namespace {

NextName named(QString fileName) {
  NextName next;
  next.NextFileName = std::move(fileName);
  next.fileExists = QFileInfo::exists(next.NextFileName);
  return next;
}

}  // namespace

// Folder "/p/", root "Pictorel", number "0007" and Jpeg give "/p/Pictorel_0007.jpg" with
// PictureCounter 7; a non-numeric number text gives 0.
NextName numberedName(const NameInputs& in) {
  NextName next = named(in.PicturesFolder + in.CurrentRoot + u'_' + in.numberText +
                        pictureExtension(in.ImageExtension));
  next.numbered = true;
  next.PictureCounter = StrToIntSafe(in.numberText);
  return next;
}

// "01:02:03" becomes "01.02.03" in the name; numbered stays unset here.
NextName timecodeName(const NameInputs& in) {
  QString tc = in.timecodeText;
  tc.replace(u':', u'.');
  if (tc.isEmpty()) tc = QStringLiteral("{timecode}");
  return named(in.PicturesFolder + in.CurrentRoot + u'_' + tc +
               pictureExtension(in.ImageExtension));
}

// Any suffix kind other than the running number uses the timecode.
NextName nextName(const NameInputs& in) {
  return in.NameSuffixKind == SuffixRunningNumber ? numberedName(in) : timecodeName(in);
}

// With digits 4, "7" gives "0007" and "12345" gives "2345": longer text keeps its last digits, and
// 0 digits gives "".
QString padNumberText(const QString& text, int digits) {
  digits = std::clamp(digits, 0, MaxDigits);
  const QString padded = QString(digits, u'0') + text;
  return padded.right(digits);
}

QString numberAfterWrite(int pictureCounter, int digits) {
  // Counted in 64 bits: the largest number plus one must not overflow.
  return padNumberText(QString::number(static_cast<long long>(pictureCounter) + 1), digits);
}

// An existing file is shown; otherwise its folder, including the slash, is opened if it exists. In
// every other case the target is left as constructed.
DestLabTarget destLabTarget(const QString& nextFileName) {
  DestLabTarget target;
  if (nextFileName.isEmpty()) return target;
  if (QFileInfo(nextFileName).isFile()) {
    target.kind = DestLabTarget::ShowFile;
    target.path = nextFileName;
    return target;
  }
  const qsizetype slash = nextFileName.lastIndexOf(u'/');
  if (slash < 0) return target;
  const QString folder = nextFileName.left(slash + 1);
  if (QFileInfo(folder).isDir()) {
    target.kind = DestLabTarget::OpenFolder;
    target.path = folder;
  }
  return target;
}

// "/a/b/pic.jpg" gives "/a/b/"; a relative path is made absolute first.
QString folderOfChosenPath(const QString& chosenPath) {
  if (chosenPath.isEmpty()) return {};
  return withTrailingSlash(QFileInfo(chosenPath).absolutePath());
}
