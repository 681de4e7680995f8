/*
 * Checks a CUE sheet line by line before it is trusted. Each line is cut into words, and its first
 * word, in any case, picks a rule. Three values carry the order from line to line: whether the
 * last FILE still waits for a TRACK, whether the last TRACK still waits for its INDEX 01, and the
 * last track number. Both waits must be met again at the end.
 */
#include "core/devices/CueSheet.h"

#include <QList>

namespace {

// The line cut into words; a quoted word may hold blanks. Null when a quote is not closed.
std::optional<QList<QByteArray>> words(const QByteArray& line) {
  QList<QByteArray> out;
  qsizetype at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) return out;
    if (line[at] == '"') {
      const qsizetype close = line.indexOf('"', at + 1);
      if (close < 0) return std::nullopt;
      out << line.mid(at + 1, close - at - 1);
      at = close + 1;
    } else {
      qsizetype end = at;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
      out << line.mid(at, end - at);
      at = end;
    }
  }
}

// A whole decimal number of at most `digits` digits, at most `largest`.
bool number(const QByteArray& text, int digits, int largest, int& value) {
  if (text.isEmpty() || text.size() > digits) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= largest;
}

// "mm:ss:ff": minutes, seconds below 60, frames below 75.
bool discTime(const QByteArray& text) {
  const QList<QByteArray> parts = text.split(':');
  int value = 0;
  return parts.size() == 3 && number(parts[0], 3, 999, value) && number(parts[1], 2, 59, value) &&
         number(parts[2], 2, 74, value);
}

const QList<QByteArray> TrackModes = {"AUDIO",      "CDG",        "MODE1/2048", "MODE1/2352",
                                      "MODE2/2336", "MODE2/2352", "CDI/2336",   "CDI/2352"};
const QList<QByteArray> FileTypes = {"BINARY", "MOTOROLA", "AIFF", "WAVE", "MP3"};
// Lines that say something of the disc or a track and that the reader may skip.
const QList<QByteArray> Remarks = {"REM",  "CATALOG",   "CDTEXTFILE", "TITLE",
                                   "ISRC", "PERFORMER", "SONGWRITER", "FLAGS"};

}  // namespace

std::optional<CueSheet> ParseCueSheet(const QByteArray& sheet, QString& error) {
  CueSheet parsed;
  bool fileWithoutTrack = false;
  bool trackWithoutStart = false;
  int lastTrack = 0;
  int lineNumber = 0;
  const auto fail = [&](const char* why) {
    error = QStringLiteral("line %1: %2").arg(lineNumber).arg(QLatin1String(why));
    return std::nullopt;
  };
  for (const QByteArray& raw : sheet.split('\n')) {
    ++lineNumber;
    // Removes the carriage return that CRLF sheets leave once the text is split on '\n'.
    const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
    const QByteArray start = line.trimmed().left(4).toUpper();
    // Handled before the control-character and quote checks, so a remark may hold any bytes. The
    // test on four characters keeps "REMARK" out: it reaches the keyword check and fails.
    if (start == "REM" || start == "REM " || start == "REM\t") continue;  // anything may follow
    for (const char c : line)
      if (uchar(c) < 0x20 && c != '\t') return fail("a control character");
    const std::optional<QList<QByteArray>> w = words(line);
    if (!w) return fail("a quote not closed");
    if (w->isEmpty()) continue;
    const QByteArray keyword = w->first().toUpper();
    if (Remarks.contains(keyword)) continue;
    if (keyword == "FILE") {
      // A FILE must be followed by at least one TRACK before the next FILE.
      if (fileWithoutTrack) return fail("a FILE without a TRACK before it");
      if (w->size() != 3 || w->at(1).isEmpty() || !FileTypes.contains(w->at(2).toUpper()))
        return fail("FILE needs a name and a type");
      parsed.files << QString::fromLocal8Bit(w->at(1));
      fileWithoutTrack = true;
    } else if (keyword == "TRACK") {
      int track = 0;
      if (parsed.files.isEmpty()) return fail("a TRACK before any FILE");
      if (trackWithoutStart) return fail("a TRACK without its INDEX 01 before it");
      // Numbers must rise by exactly one from 1, so "1" or "01" may start, and "03" after track 1
      // fails. Modes are compared in upper case.
      if (w->size() != 3 || !number(w->at(1), 2, 99, track) || track != lastTrack + 1 ||
          !TrackModes.contains(w->at(2).toUpper()))
        return fail("TRACK needs the next number and a known mode");
      lastTrack = track;
      ++parsed.tracks;
      fileWithoutTrack = false;
      trackWithoutStart = true;
    } else if (keyword == "INDEX") {
      int index = 0;
      if (lastTrack == 0) return fail("an INDEX outside a TRACK");
      if (w->size() != 3 || !number(w->at(1), 2, 99, index) || !discTime(w->at(2)))
        return fail("INDEX needs a number and a time mm:ss:ff");
      // Other index numbers are accepted in any order, but only INDEX 01 counts as the track's
      // start, so INDEX 00 alone leaves the track waiting.
      if (index == 1) trackWithoutStart = false;
    } else if (keyword == "PREGAP" || keyword == "POSTGAP") {
      if (lastTrack == 0) return fail("a gap outside a TRACK");
      if (w->size() != 2 || !discTime(w->at(1))) return fail("a gap needs a time mm:ss:ff");
    } else {
      return fail("not a CUE sheet keyword");
    }
  }
  if (parsed.tracks == 0) return fail("no TRACK");
  if (fileWithoutTrack) return fail("a FILE without a TRACK");
  if (trackWithoutStart) return fail("a TRACK without its INDEX 01");
  return parsed;
}
