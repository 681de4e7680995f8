/*
 * Detects a settings file's encoding from its byte-order mark, finds line feeds on code-unit
 * boundaries, and converts single lines between bytes and text. A caller runs iniStartOf first and
 * skips markBytes. It then splits lines with lineFeedIn and unitBytes, decodes each one with
 * decodeIniLine and writes text back with encodeIniText in the same encoding.
 */
#include "core/settings/IniText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QStringConverter::Encoding utf16Of(IniEncoding encoding) {
  return encoding == IniEncoding::Utf16Be ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
}

}  // namespace

IniStart iniStartOf(QByteArrayView bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return {IniEncoding::Utf8, 3};
  if (bytes.startsWith("\xFF\xFE")) return {IniEncoding::Utf16Le, 2};
  if (bytes.startsWith("\xFE\xFF")) return {IniEncoding::Utf16Be, 2};
  return {};
}

qsizetype unitBytes(IniEncoding encoding) { return encoding == IniEncoding::Utf8 ? 1 : 2; }

qsizetype lineFeedIn(QByteArrayView bytes, IniEncoding encoding) {
  if (encoding == IniEncoding::Utf8) return bytes.indexOf('\n');
  // The line feed's byte in UTF-16 is the low byte of many other characters: whole units only.
  const qsizetype low = encoding == IniEncoding::Utf16Le ? 0 : 1;
  // Stepping by whole units, with `at + 1 < size`, ignores a trailing odd byte; e.g. UTF-16LE
  // "a\n" is 61 00 0A 00, and the feed is found at 2.
  for (qsizetype at = 0; at + 1 < bytes.size(); at += 2)
    if (bytes[at + low] == '\n' && bytes[at + 1 - low] == '\0') return at;
  return -1;
}

QString decodeIniLine(QByteArrayView bytes, IniEncoding encoding) {
  if (encoding != IniEncoding::Utf8) {
    // Stateless, so each line decodes on its own and no partial character carries over from the
    // line before.
    QStringDecoder utf16(utf16Of(encoding), QStringConverter::Flag::Stateless);
    return utf16(bytes);
  }
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8(bytes);
  // A single invalid byte sends the whole line to Windows-1252, not just that byte.
  if (!utf8.hasError()) return text;
  return decodeWindows1252(bytes);
}

QByteArray encodeIniText(QStringView text, IniEncoding encoding) {
  if (encoding == IniEncoding::Utf8) return text.toUtf8();
  QStringEncoder utf16(utf16Of(encoding), QStringConverter::Flag::Stateless);
  return utf16(text);
}

QString decodeWindows1252(QByteArrayView bytes) {
  // Characters for bytes 0x80–0x9F; every other byte maps to the code point of equal value.
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // e.g. byte 0xE9 becomes U+00E9, while bytes 0x80–0x9F are looked up in the table above.
    text += (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(char16_t(b));
  }
  return text;
}
