// A picture taken from the video: the frame at the chosen aspect, with its own frame's timecode
// and time, where it comes from and the name it is saved under. A value: copies share the pixels
// until written.
#pragma once

#include <QSize>
#include <QString>
#include <cstdint>

#include "core/formats/Bitmap.h"
#include "core/formats/PictureMetadata.h"

struct TPrefs;
class TGrab;
class TGrabPosition;

struct Snapshot {
  Bitmap Picture;       // scaled to PictureSize, deinterlaced when that was asked
  QSize FrameSize;      // the video's own size
  QSize PictureSize;    // the size after the aspect rule
  QString AspectName;   // "Native", "4:3" or "16:9", as the size label says it
  QString Timecode;     // the frame's own position text ("0:00:01:07", with its track on discs)
  int64_t Time = 0;     // the frame's own time, in 100 ns units
  QString FileName;     // the full path it is saved under
  bool Saved = false;   // written to FileName since it was taken
  // The source, the timecode and, once known, when the frame was filmed: what JPEG and PNG
  // files say of themselves.
  PictureOrigin Origin;
  // The recording time is being read from the file; OriginSerial names that reading.
  bool RecordedPending = false;
  uint64_t OriginSerial = 0;

  bool IsEmpty() const { return Picture.IsEmpty(); }
};

// The picture's size for a frame of `frame` under the aspect preference: a forced aspect reduces
// the larger side, so that scaling (not cropping) gives it. Empty when the frame gives nothing.
QSize AspectPictureSize(QSize frame, int imageRatio);
QString AspectName(int imageRatio);

// What a picture of `source` at `framePosition` says of where it comes from (the recording time
// aside, which a file source gives only later): the video file's path, the disc without its track
// count (the timecode names the track), or the capture device; the program and its version.
PictureOrigin OriginOf(const TGrab& source, const TGrabPosition& framePosition);

// `frame` deinterlaced when asked and scaled to `size` (24 bits per pixel). At its own size the
// picture is the frame itself, shared.
Bitmap MakePicture(const Bitmap& frame, QSize size, bool deinterlace);
