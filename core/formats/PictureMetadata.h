// Where a saved picture comes from, as the picture file itself says it: the source, the frame's
// timecode and when the frame was filmed. JPEG files carry it as EXIF (core/formats/ExifBlock.h),
// PNG files as text chunks; BMP files have no place for it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// When a frame was filmed, as the clock that stamped it read: a camcorder's stamp is the local
// time of wherever it was (no zone, whole seconds); a container's creation time is a moment
// (a zone, often to the millisecond).
struct RecordingTime {
  QDate Date;
  QTime Time;                           // milliseconds count only when !WholeSeconds
  bool WholeSeconds = true;             // the source says no more than the second
  std::optional<int> UtcOffsetSeconds;  // known when the source gives a moment, not a wall clock

  bool IsValid() const { return Date.isValid() && Time.isValid(); }
  bool operator==(const RecordingTime&) const = default;
};

// A container's creation time (a moment) plus the frame's own time in the video (media time,
// 100 ns units), on this computer's clock: the local date and time, to the millisecond, with
// their offset from UTC (a container says when, not where).
RecordingTime LocalRecordingTime(const QDateTime& created, int64_t frameTime);

// The first video recorders came out in 1956: a frame "filmed" before is a clock never set or a
// date read wrong.
inline const QDate FirstVideoRecorders{1956, 1, 1};

// True when a frame can have been filmed `when`: from FirstVideoRecorders to a day past `now`
// (a camera's clock may run a little ahead; a stamp without zone may be ahead of UTC by up to
// 14 hours).
bool IsPlausibleRecordingTime(const RecordingTime& when, const QDateTime& now);

// EXIF's forms: "2004:05:01 10:00:00", the milliseconds "250" (empty for whole seconds), the
// offset "+02:00" (empty when unknown).
QString ExifDateTimeText(const RecordingTime& when);
QString ExifSubSecondText(const RecordingTime& when);
QString ExifOffsetText(const RecordingTime& when);
// ISO 8601, as PNG's "Creation Time" takes it: "2004-05-01T10:00:00", with ".250" and "+02:00"
// when the source gives them.
QString IsoDateTimeText(const RecordingTime& when);

struct PictureOrigin {
  QString Source;    // the video file's path, the disc and its track, or the capture device
  QString Timecode;  // the frame's position text ("0:00:01:07")
  std::optional<RecordingTime> Recorded;
  QString Software;  // "Pictorel 4.1.3"

  bool operator==(const PictureOrigin&) const = default;
};

// `origin` as a picture written at `now` carries it: a recording time that cannot be true is left
// out (and logged), the rest kept.
PictureOrigin WrittenOrigin(PictureOrigin origin, const QDateTime& now);

// One line a human reads: "0:00:01:07 of /videos/clip.avi".
QString OriginDescription(const PictureOrigin& origin);

// The PNG text chunks of a picture, keyword and text, in the order they are written: the
// registered keywords "Source", "Creation Time", "Comment" and "Software", and "Timecode" (the
// frame's position alone, for programs that read it back). Empty values are left out.
std::vector<std::pair<QString, QString>> PngTextEntries(const PictureOrigin& origin);
