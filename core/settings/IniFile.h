// The ini files of the preferences: read whatever a user may have (UTF-8 or Windows-1252 bytes,
// CR LF or LF, keys and section names in any case, files written on Windows), write UTF-8, keep
// every line that is not ours, and replace the file in one step.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class IniFile {
 public:
  IniFile() = default;

  // A missing file gives an empty document; one that exists but cannot be read (or is far too
  // large to be an ini file, or is no regular file at all: a named pipe, a device, a folder)
  // gives an empty document marked unreadable, so that a save does not replace it with ours.
  // What cannot be read is logged.
  static IniFile load(const QString& path);
  // Each line is decoded as UTF-8 when it is valid UTF-8, else as Windows-1252.
  static IniFile parse(const QByteArray& bytes);

  bool unreadable() const { return m_unreadable; }
  // Why the file could not be read (the system's words), for an unreadable document.
  const QString& unreadableReason() const { return m_unreadableReason; }
  bool hasSection(const QString& section) const;
  // The value of the first `key` of the first `section` (both matched without regard to case),
  // trimmed, one pair of enclosing quotes removed; nothing when the key is absent.
  std::optional<QString> value(const QString& section, const QString& key) const;

  // Replaces the value in place, or adds the key at the end of its section, or the section at the
  // end of the file. Line breaks inside `value` become blanks (a value is one line).
  void setValue(const QString& section, const QString& key, const QString& value);

  QByteArray toBytes() const;
  // Writes a temporary file beside `path`, syncs it and renames it over `path`: `path` holds
  // either the old or the new document, never a part. What is not a regular file (a named
  // pipe, a device, a folder) is never replaced. False on any failure, whose reason goes to
  // `why` when given.
  bool save(const QString& path, QString* why = nullptr) const;

 private:
  struct Found {
    qsizetype sectionLine = -1;  // header line of the section
    qsizetype endLine = -1;      // first line after the section
    qsizetype keyLine = -1;
  };
  Found find(const QString& section, const QString& key) const;

  struct Line {
    QString text;    // decoded, without its line break
    QByteArray raw;  // as read, with its line break; null for a line this program wrote
  };
  QList<Line> m_lines;
  QByteArray m_bom;     // the byte-order mark the file began with, kept as it was
  bool m_crlf = false;  // the file's own line break, for the lines this program writes
  bool m_unreadable = false;
  QString m_unreadableReason;
};

// Windows-1252 bytes to text (the five unassigned bytes map to the control characters of the
// same value, as Windows does).
QString decodeWindows1252(QByteArrayView bytes);
