/*
 * Turns a frame's origin and recording time into the forms picture files store: EXIF date,
 * sub-second and offset strings for JPEG, and ISO 8601 text plus keyword and text pairs for PNG
 * text chunks. LocalRecordingTime builds a RecordingTime from a container's creation moment plus
 * the frame's media time. WrittenOrigin drops a recording time that IsPlausibleRecordingTime
 * rejects. Each text function returns an empty string for an invalid time, and PngTextEntries
 * relies on that to leave such entries out.
 */
#include "core/formats/PictureMetadata.h"

#include <cstdlib>

#include "core/Log.h"
#include "core/text/restext.h"

// Media time in 100 ns units divided by 10'000 gives milliseconds: 25'000'000 (2.5 s) becomes
// 2'500 ms, and any remainder below a millisecond is dropped.
RecordingTime LocalRecordingTime(const QDateTime& created, int64_t frameTime) {
  // Added as a moment, then shown on the local clock: a daylight saving change between the two
  // is taken into account.
  const QDateTime local = created.addMSecs(frameTime / 10'000).toLocalTime();
  RecordingTime when;
  when.Date = local.date();
  when.Time = local.time();
  // The sum carries milliseconds, and the local clock always gives an offset, so both the
  // sub-second and the offset texts are produced for this time.
  when.WholeSeconds = false;
  when.UtcOffsetSeconds = local.offsetFromUtc();
  return when;
}

bool IsPlausibleRecordingTime(const RecordingTime& when, const QDateTime& now) {
  // An invalid date or time is rejected before any comparison, as is any date before 1956.
  if (!when.IsValid() || when.Date < FirstVideoRecorders) return false;
  // A stamp without zone is read as UTC: the day of tolerance covers any zone.
  const QDateTime moment =
      when.UtcOffsetSeconds
          ? QDateTime(when.Date, when.Time, Qt::OffsetFromUTC, *when.UtcOffsetSeconds)
          : QDateTime(when.Date, when.Time, Qt::UTC);
  // With one day of tolerance, a stamp 23 hours ahead of `now` passes and one 25 hours ahead does
  // not.
  return moment <= now.addDays(1);
}

PictureOrigin WrittenOrigin(PictureOrigin origin, const QDateTime& now) {
  if (origin.Recorded && !IsPlausibleRecordingTime(*origin.Recorded, now)) {
    qCInfo(lcCore) << "recording time" << IsoDateTimeText(*origin.Recorded) << "of" << origin.Source
                   << "cannot be true: the picture is written without it";
    // Only the time is dropped; source, timecode and software stay. The log line above reads the
    // time, so it must come before this reset.
    origin.Recorded.reset();
  }
  return origin;
}

QString ExifDateTimeText(const RecordingTime& when) {
  if (!when.IsValid()) return {};
  return when.Date.toString(QStringLiteral("yyyy:MM:dd")) + u' ' +
         when.Time.toString(QStringLiteral("HH:mm:ss"));
}

QString ExifSubSecondText(const RecordingTime& when) {
  if (!when.IsValid() || when.WholeSeconds) return {};
  // Milliseconds are padded to three digits, so 50 ms gives "050" and reads correctly as a
  // fraction.
  return QStringLiteral("%1").arg(when.Time.msec(), 3, 10, QLatin1Char('0'));
}

QString ExifOffsetText(const RecordingTime& when) {
  if (!when.IsValid() || !when.UtcOffsetSeconds) return {};
  const int offset = *when.UtcOffsetSeconds;
  // The sign is taken off before dividing, so -19800 seconds gives 330 minutes and the text
  // "-05:30".
  const int minutes = std::abs(offset) / 60;
  return QStringLiteral("%1%2:%3")
      .arg(QChar(offset < 0 ? u'-' : u'+'))
      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString IsoDateTimeText(const RecordingTime& when) {
  if (!when.IsValid()) return {};
  QString text = when.Date.toString(Qt::ISODate) + u'T' +
                 when.Time.toString(QStringLiteral("HH:mm:ss"));
  if (const QString fraction = ExifSubSecondText(when); !fraction.isEmpty())
    text += u'.' + fraction;
  return text + ExifOffsetText(when);
}

QString OriginDescription(const PictureOrigin& origin) {
  if (origin.Timecode.isEmpty()) return origin.Source;
  if (origin.Source.isEmpty()) return origin.Timecode;
  // Both parts are present here; either one alone is returned as it stands above.
  return restext::FillPercentS(restext::PictureOriginText, {origin.Timecode, origin.Source});
}

std::vector<std::pair<QString, QString>> PngTextEntries(const PictureOrigin& origin) {
  std::vector<std::pair<QString, QString>> entries;
  const auto add = [&](const char* keyword, const QString& text) {
    if (!text.isEmpty()) entries.emplace_back(QString::fromLatin1(keyword), text);
  };
  add("Source", origin.Source);
  add("Timecode", origin.Timecode);
  // An invalid time yields empty text, and add then leaves the entry out.
  if (origin.Recorded) add("Creation Time", IsoDateTimeText(*origin.Recorded));
  add("Comment", OriginDescription(origin));
  add("Software", origin.Software);
  return entries;
}
