// A picture taken from the video: the frame at the chosen aspect, with its own frame's timecode
// and time and the name it is saved under. A value: copies share the pixels until written.
#pragma once

#include <QSize>
#include <QString>
#include <cstdint>

#include "core/formats/Bitmap.h"

struct TPrefs;

struct Snapshot {
  Bitmap Picture;       // scaled to PictureSize, deinterlaced when that was asked
  QSize FrameSize;      // the video's own size
  QSize PictureSize;    // the size after the aspect rule
  QString AspectName;   // "Native", "4:3" or "16:9", as the size label says it
  QString Timecode;     // the frame's own position text ("0:00:01:07", with its track on discs)
  int64_t Time = 0;     // the frame's own time, in 100 ns units
  QString FileName;     // the full path it is saved under
  bool Saved = false;   // written to FileName since it was taken

  bool IsEmpty() const { return Picture.IsEmpty(); }
};

// The picture's size for a frame of `frame` under the aspect preference: a forced aspect reduces
// the larger side, so that scaling (not cropping) gives it. Empty when the frame gives nothing.
QSize AspectPictureSize(QSize frame, int imageRatio);
QString AspectName(int imageRatio);

// `frame` deinterlaced when asked and scaled to `size` (24 bits per pixel). At its own size the
// picture is the frame itself, shared.
Bitmap MakePicture(const Bitmap& frame, QSize size, bool deinterlace);
