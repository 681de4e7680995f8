// The aspect rule and the picture made from a frame.
#include "ui/session/Snapshot.h"

#include <QImage>
#include <cstring>

#include "core/Version.h"
#include "core/devices/DiscLayout.h"
#include "core/formats/deinter.h"
#include "core/settings/Preferences.h"
#include "core/sources/GrabFile.h"
#include "core/sources/grabCD.h"
#include "core/text/restext.h"

namespace {

// The larger side is reduced, so that scaling (not cropping) gives the aspect.
QSize forced(int w, int h, int across, int down) {
  // Products are taken in 64 bits so large frames cannot overflow int; for 720x576 at 16:9,
  // 9*720=6480 is below 16*576=9216, so the height becomes 9*720/16=405, giving 720x405.
  if (int64_t(down) * w < int64_t(across) * h) return {w, int(int64_t(down) * w / across)};
  // For 1920x1080 at 4:3, 4*1080=4320 is below 3*1920=5760, so the width becomes 4*1080/3=1440,
  // giving 1440x1080; equal products keep the frame as it is.
  if (int64_t(across) * h < int64_t(down) * w) return {int(int64_t(across) * h / down), h};
  return {w, h};
}

// The image wraps the bitmap's pixels without copying them, so it is usable only while that bitmap
// lives; any format other than BGR24 is read as 32-bit RGB.
QImage imageOf(const Bitmap& bitmap) {
  const QImage::Format format =
      bitmap.PixelFormat() == Bitmap::Format::BGR24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
  return QImage(bitmap.Row(0), bitmap.Width(), bitmap.Height(), bitmap.Stride(), format);
}

}  // namespace

QSize AspectPictureSize(QSize frame, int imageRatio) {
  const int w = std::max(0, frame.width());
  const int h = std::max(0, frame.height());
  QSize picture(w, h);
  // Any other preference keeps the frame's own size.
  if (imageRatio == RatioForced4x3)
    picture = forced(w, h, 4, 3);
  else if (imageRatio == RatioForced16x9)
    picture = forced(w, h, 16, 9);
  // A frame of one pixel's height can lose its height to 4:3: nothing to take then.
  if (picture.width() <= 0 || picture.height() <= 0) return {};
  return picture;
}

QString AspectName(int imageRatio) {
  if (imageRatio == RatioForced4x3) return restext::Aspect4x3;
  if (imageRatio == RatioForced16x9) return restext::Aspect16x9;
  return restext::AspectNative;
}

PictureOrigin OriginOf(const TGrab& source, const TGrabPosition& framePosition) {
  PictureOrigin origin;
  origin.Timecode = framePosition.GetText();
  origin.Software = restext::ProductName + u' ' + QLatin1String(pictorel_version::Text);
  switch (source.Kind()) {
    case SourceKind::File:
      if (const auto* file = dynamic_cast<const TgrabFile*>(&source))
        origin.Source = file->FileName;
      break;
    case SourceKind::Disc: {
      origin.Source = source.Description;
      if (const auto* disc = dynamic_cast<const TgrabCD*>(&source)) {
        // Only a trailing match is removed; a description that does not end with the count stays
        // whole.
        const QString count = TrackCountText(disc->Tracks.size());
        if (origin.Source.endsWith(count)) origin.Source.chop(count.size());
      }
      break;
    }
    case SourceKind::Capture:
      origin.Source = source.Description;
      if (!source.IsTape)  // a live picture is filmed as it is taken
        origin.Recorded = LocalRecordingTime(QDateTime::currentDateTimeUtc(), 0);
      break;
    case SourceKind::Empty:
      break;
  }
  return origin;
}

Bitmap MakePicture(const Bitmap& frame, QSize size, bool deinterlace) {
  if (frame.IsEmpty() || size.isEmpty()) return {};
  Bitmap source = frame;
  if (deinterlace) {
    Bitmap woven;
    Deinterlace(frame, woven);
    source = woven;
  }
  const int width = size.width();
  const int height = size.height();
  // A frame already at the size and in 24-bit BGR is returned as it is, with no scaling or
  // conversion.
  if (source.Width() == width && source.Height() == height &&
      source.PixelFormat() == Bitmap::Format::BGR24)
    return source;
  Bitmap picture(width, height, Bitmap::Format::BGR24);
  QImage scaled = imageOf(source);
  if (scaled.width() != width || scaled.height() != height)
    scaled = scaled.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.format() != QImage::Format_BGR888)
    scaled = scaled.convertToFormat(QImage::Format_BGR888);
  // Each row copies exactly width*3 bytes, as BGR888 holds three bytes per pixel, so padding at
  // the end of QImage scanlines and of the picture's rows is never copied.
  for (int y = 0; y < height; ++y)
    std::memcpy(picture.MutableRow(y), scaled.constScanLine(y), size_t(width) * 3);
  return picture;
}
