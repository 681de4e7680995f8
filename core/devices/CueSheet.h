// A CUE sheet checked before it goes to the disc library: the library's CUE reader trusts the
// sheet and loses memory on some damaged ones (a FILE without a TRACK, a file that is not there).
// So a sheet reaches it only when every line is one the format knows and in its place: FILE
// (a name and a type), then TRACK (numbers rising from 1 to 99, a known mode), each track with
// its INDEX 01 and times within a disc's minutes, seconds and frames.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct CueSheet {
  QStringList files;  // as written in the FILE lines, in their order
  int tracks = 0;
};

// The sheet's files and tracks; null, with the reason in `error`, when it is damaged or is no CUE
// sheet.
std::optional<CueSheet> ParseCueSheet(const QByteArray& sheet, QString& error);
