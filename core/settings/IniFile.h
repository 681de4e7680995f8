// The ini files of the preferences: read whatever a user may have (UTF-8 or Windows-1252 bytes,
// UTF-16 with its byte-order mark, CR LF or LF, keys and section names in any case, files written
// on Windows), write our lines in the file's own encoding, keep every line that is not ours, and
// replace the file in one step.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/settings/IniText.h"

class IniFile {
 public:
  IniFile() = default;

  // A missing file gives an empty document; one that exists but cannot be read (or is far too
  // large to be an ini file, or is no regular file at all: a named pipe, a device, a folder)
  // gives an empty document marked unreadable, so that a save does not replace it with ours.
  // What cannot be read is logged, and so are the lines that are not understood.
  static IniFile load(const QString& path);
  // UTF-16 after its byte-order mark; otherwise each line is decoded as UTF-8 when it is valid
  // UTF-8, else as Windows-1252.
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

  // Every line in the file's encoding: the lines read as they were, ours encoded like the file
  // (UTF-8 for a new one), after the byte-order mark the file began with.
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
  // The lines that are neither blank, a comment, a section header nor a key and its value
  // (binary noise, a line cut short), numbered from 1: the first few are named in the log.
  void noteNotUnderstood(qsizetype lineNumber);
  void logNotUnderstood(const QString& path) const;

  QList<Line> m_lines;
  IniEncoding m_encoding = IniEncoding::Utf8;
  QByteArray m_bom;     // the byte-order mark the file began with, kept as it was
  QByteArray m_stray;   // a UTF-16 file's last byte when it ends inside a character
  bool m_crlf = false;  // the file's own line break, for the lines this program writes
  bool m_unreadable = false;
  QString m_unreadableReason;
  QList<qsizetype> m_notUnderstood;
  qsizetype m_notUnderstoodCount = 0;
};
