#include "core/settings/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <system_error>

#include "core/Log.h"
#include "core/formats/StaleTemporaries.h"
#include "core/settings/FileKind.h"

namespace {

// Larger than any preferences file could be: such a file is left alone.
constexpr qint64 MaxIniBytes = 16 * 1024 * 1024;
// Line numbers named in the log for a file not understood; the rest are counted.
constexpr qsizetype MaxReportedLines = 10;

bool sameName(QStringView a, QStringView b) {
  if (a.compare(b, Qt::CaseInsensitive) == 0) return true;
  // A key typed on another system may carry its accents as combining marks.
  return a.toString()
             .normalized(QString::NormalizationForm_C)
             .compare(b.toString().normalized(QString::NormalizationForm_C), Qt::CaseInsensitive) ==
         0;
}

// The section named by a header line, or nothing when the line is not a header.
std::optional<QStringView> sectionOf(QStringView line) {
  line = line.trimmed();
  if (!line.startsWith(u'[')) return std::nullopt;
  qsizetype close = line.indexOf(u']');
  if (close < 0) close = line.size();
  return line.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line, or nothing.
std::optional<QStringView> keyOf(QStringView line) {
  const qsizetype equals = line.indexOf(u'=');
  if (equals < 0) return std::nullopt;
  return line.left(equals).trimmed();
}

// A line this reader makes sense of: blank, a comment, a section header or a key and its value.
bool understood(QStringView line) {
  // Control characters are binary noise (a tab is a blank, a stray carriage return is kept).
  for (const QChar c : line)
    if (c.unicode() < 0x20 && c != u'\t' && c != u'\r') return false;
  line = line.trimmed();
  if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) return true;
  // A header without its bracket is a line cut short, though it is read as a header still.
  if (line.startsWith(u'[')) return line.contains(u']');
  const auto key = keyOf(line);
  return key && !key->isEmpty();
}

QString systemWords(int error) {
  return QString::fromStdString(std::generic_category().message(error));
}

// Up to `limit` + 1 bytes, so that a file larger than the limit shows; nothing on a read error,
// whose errno is left.
std::optional<QByteArray> readUpTo(int fd, qint64 limit) {
  QByteArray bytes;
  qsizetype used = 0;
  while (used <= limit) {
    bytes.resize(used + 64 * 1024);
    const ssize_t got = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  return bytes;
}

QString encodeValue(const QString& value) {
  QString text = value;
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  // Readers trim values and drop one pair of enclosing quotes: quote what would be changed.
  const bool enclosed = text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
                        text.back() == text.front();
  if (enclosed || text != text.trimmed()) text = u'"' + text + u'"';
  return text;
}

}  // namespace

IniFile IniFile::load(const QString& path) {
  IniFile ini;
  const auto unreadable = [&ini, &path](const QString& reason) {
    qCWarning(lcCore) << "the settings file" << path << "cannot be read:" << qUtf8Printable(reason)
                      << "- its settings are not used, and it is never replaced";
    ini.m_unreadable = true;
    ini.m_unreadableReason = reason;
    return ini;
  };
  const auto notRegular = [&](FileKind kind) {
    qCWarning(lcCore) << "the settings file" << path << "is" << qUtf8Printable(fileKindName(kind))
                      << "- left alone: never read, never replaced";
    ini.m_unreadable = true;
    ini.m_unreadableReason = notRegularReason(kind);
    return ini;
  };
  const FileKind kind = fileKindOf(path);
  if (kind == FileKind::Missing) return ini;
  if (kind != FileKind::Regular) return notRegular(kind);
  // Opened without waiting: should the path have become a named pipe since it was looked at,
  // the open returns at once and the open file says what it is.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return unreadable(systemWords(errno));
  qint64 size = 0;
  const FileKind opened = fileKindOf(fd, &size);
  if (opened != FileKind::Regular || size > MaxIniBytes) {
    ::close(fd);
    return opened != FileKind::Regular ? notRegular(opened) : unreadable(systemWords(EFBIG));
  }
  const std::optional<QByteArray> bytes = readUpTo(fd, MaxIniBytes);
  const int readError = errno;
  ::close(fd);
  if (!bytes) return unreadable(systemWords(readError));
  if (bytes->size() > MaxIniBytes) return unreadable(systemWords(EFBIG));
  ini = parse(*bytes);
  ini.logNotUnderstood(path);
  return ini;
}

IniFile IniFile::parse(const QByteArray& bytes) {
  IniFile ini;
  QByteArrayView rest(bytes);
  const IniStart start = iniStartOf(rest);
  ini.m_encoding = start.encoding;
  ini.m_bom = rest.first(start.markBytes).toByteArray();
  rest = rest.sliced(start.markBytes);
  const qsizetype unit = unitBytes(ini.m_encoding);
  // A UTF-16 file that ends inside a character: the odd byte is kept apart and written back
  // last, where it cannot put the lines after it out of step.
  if (const qsizetype odd = rest.size() % unit; odd != 0) {
    ini.m_stray = rest.last(odd).toByteArray();
    rest.chop(odd);
  }
  const QByteArray carriageReturn = encodeIniText(u"\r", ini.m_encoding);
  bool firstBreak = true;
  bool lastEnded = true;  // the last line read ended with its break (or there is none)
  while (!rest.isEmpty()) {
    qsizetype end = lineFeedIn(rest, ini.m_encoding);
    const bool last = end < 0;
    if (last) end = rest.size();
    // Kept as read, line break included, so that a save gives other people's lines back byte for
    // byte (stray carriage returns, Windows-1252 text and all).
    const QByteArrayView raw = last ? rest : rest.first(end + unit);
    QByteArrayView line = rest.first(end);
    if (line.endsWith(carriageReturn)) {
      line.chop(unit);
      if (firstBreak && !last) ini.m_crlf = true;
    }
    if (!last) firstBreak = false;
    lastEnded = !last;
    ini.m_lines.push_back({decodeIniLine(line, ini.m_encoding), raw.toByteArray()});
    if (!understood(ini.m_lines.back().text)) ini.noteNotUnderstood(ini.m_lines.size());
    rest = last ? QByteArrayView() : rest.sliced(end + unit);
  }
  // The odd byte is the end of a line cut short: the last one, or one of its own after a break.
  if (!ini.m_stray.isEmpty() && (lastEnded || understood(ini.m_lines.back().text)))
    ini.noteNotUnderstood(ini.m_lines.size() + (lastEnded ? 1 : 0));
  return ini;
}

void IniFile::noteNotUnderstood(qsizetype lineNumber) {
  if (m_notUnderstood.size() < MaxReportedLines) m_notUnderstood.push_back(lineNumber);
  ++m_notUnderstoodCount;
}

void IniFile::logNotUnderstood(const QString& path) const {
  if (m_notUnderstoodCount == 0) return;
  QStringList numbers;
  for (const qsizetype line : m_notUnderstood) numbers << QString::number(line);
  QString text = numbers.join(QLatin1String(", "));
  if (const qsizetype more = m_notUnderstoodCount - m_notUnderstood.size(); more > 0)
    text += QStringLiteral(" and %1 more").arg(more);
  qCWarning(lcCore).nospace() << "the settings file " << path << " has lines that are not "
                              << "settings, left as they are: "
                              << (m_notUnderstoodCount == 1 ? "line " : "lines ")
                              << qUtf8Printable(text);
}

IniFile::Found IniFile::find(const QString& section, const QString& key) const {
  Found found;
  for (qsizetype i = 0; i < m_lines.size(); ++i) {
    const auto name = sectionOf(m_lines[i].text);
    if (found.sectionLine >= 0) {
      if (name) {
        found.endLine = i;
        return found;
      }
      if (found.keyLine < 0 && !key.isEmpty()) {
        const auto k = keyOf(m_lines[i].text);
        if (k && sameName(*k, key)) found.keyLine = i;
      }
    } else if (name && sameName(*name, section)) {
      found.sectionLine = i;
    }
  }
  if (found.sectionLine >= 0) found.endLine = m_lines.size();
  return found;
}

bool IniFile::hasSection(const QString& section) const {
  return find(section, {}).sectionLine >= 0;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
  const Found found = find(section, key);
  if (found.keyLine < 0) return std::nullopt;
  const QString& line = m_lines[found.keyLine].text;
  QString text = line.mid(line.indexOf(u'=') + 1).trimmed();
  if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
      text.back() == text.front())
    text = text.mid(1, text.size() - 2);
  return text;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
  const Line line{key + u'=' + encodeValue(value), {}};
  const Found found = find(section, key);
  if (found.keyLine >= 0) {
    m_lines[found.keyLine] = line;
    return;
  }
  if (found.sectionLine >= 0) {
    // After the section's last non-blank line, so the blank line before the next header stays.
    qsizetype at = found.endLine;
    while (at - 1 > found.sectionLine && m_lines[at - 1].text.trimmed().isEmpty()) --at;
    m_lines.insert(at, line);
    return;
  }
  if (!m_lines.isEmpty() && !m_lines.back().text.trimmed().isEmpty()) m_lines.push_back({});
  m_lines.push_back({u'[' + section + u']', {}});
  m_lines.push_back(line);
}

QByteArray IniFile::toBytes() const {
  const QByteArray lineBreak = encodeIniText(m_crlf ? u"\r\n" : u"\n", m_encoding);
  const QByteArray lineFeed = encodeIniText(u"\n", m_encoding);
  QByteArray bytes = m_bom;
  for (const Line& line : m_lines) {
    // A last line read without a break gets one when ours follow it.
    if (bytes.size() > m_bom.size() && !bytes.endsWith(lineFeed)) bytes += lineBreak;
    bytes += line.raw.isNull() ? encodeIniText(line.text, m_encoding) + lineBreak : line.raw;
  }
  return bytes + m_stray;
}

bool IniFile::save(const QString& path, QString* why) const {
  if (const FileKind kind = fileKindOf(path);
      kind != FileKind::Missing && kind != FileKind::Regular) {
    qCWarning(lcCore) << "the settings file" << path << "is" << qUtf8Printable(fileKindName(kind))
                      << "- not replaced";
    if (why) *why = notRegularReason(kind);
    return false;
  }
  const QFileInfo target(path);
  RemoveStaleTemporaries(target.absolutePath(), SettingsTemporaryPattern(target.fileName()));
  QSaveFile file(path);
  const auto failed = [&file, why] {
    if (why) *why = file.errorString();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly)) return failed();
  const QByteArray bytes = toBytes();
  // The device buffers small writes: flush here so that a failure (disk full, file size limit)
  // is seen before the rename, which would otherwise put a truncated file in place.
  if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
    if (why) *why = file.errorString();
    file.cancelWriting();
    file.commit();  // discards the temporary file
    return false;
  }
  return file.commit() || failed();
}
