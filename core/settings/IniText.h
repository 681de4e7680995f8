// The encodings a settings file may come in: UTF-16 after its byte-order mark (as Windows
// editors save it, little or big end first), else UTF-8 with or without its mark, with
// Windows-1252 for the lines that are not valid UTF-8.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>

enum class IniEncoding : uint8_t { Utf8, Utf16Le, Utf16Be };

// The encoding the first bytes of a file announce, and the length of its mark (0 without one).
struct IniStart {
  IniEncoding encoding = IniEncoding::Utf8;
  qsizetype markBytes = 0;
};
IniStart iniStartOf(QByteArrayView bytes);

// Bytes in a code unit: a line breaks only between whole units.
qsizetype unitBytes(IniEncoding encoding);
// Where the first line feed of `bytes` (whole units from its start) begins; -1 without one.
qsizetype lineFeedIn(QByteArrayView bytes, IniEncoding encoding);

// One line, without its break: in UTF-8, each line that is not valid UTF-8 is Windows-1252.
QString decodeIniLine(QByteArrayView bytes, IniEncoding encoding);
QByteArray encodeIniText(QStringView text, IniEncoding encoding);

// Windows-1252 bytes to text (the five unassigned bytes map to the control characters of the
// same value, as Windows does).
QString decodeWindows1252(QByteArrayView bytes);
