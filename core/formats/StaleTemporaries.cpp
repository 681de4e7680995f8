#include "core/formats/StaleTemporaries.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <mutex>

#include "core/Log.h"

namespace {

// Of the picture's own name in its temporary's name: with the dot before it and the ".XXXXXX"
// after it, well under the 255 bytes a name may have.
constexpr qsizetype MaxKeptNameBytes = 200;
// Longer than any picture extension: what follows the last dot of a longer tail is not one.
constexpr qsizetype MaxExtensionBytes = 8;

}  // namespace

int RemoveStaleTemporaries(const QString& folder, const QRegularExpression& pattern,
                           qint64 olderThanSeconds) {
  static std::mutex lock;
  static QSet<QString> seen;
  const QString key = QDir(folder).absolutePath() + u'\n' + pattern.pattern();
  {
    std::lock_guard guard(lock);
    if (seen.contains(key)) return 0;
    seen.insert(key);
  }

  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-olderThanSeconds);
  int removed = 0;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (!pattern.match(entry.fileName()).hasMatch() || entry.isSymLink()) continue;
    if (entry.lastModified().toUTC() >= before) continue;
    if (QFile::remove(entry.absoluteFilePath())) {
      ++removed;
      qCInfo(lcCore) << "removed the stale temporary" << entry.absoluteFilePath();
    } else {
      qCWarning(lcCore) << "cannot remove the stale temporary" << entry.absoluteFilePath();
    }
  }
  return removed;
}

QRegularExpression PictureTemporaryPattern() {
  // The extensions are those of the picture formats: a hidden file of another kind that happens
  // to end in six letters or digits is left alone.
  return QRegularExpression(QStringLiteral("^\\..+\\.(bmp|jpe?g|png)\\.[A-Za-z0-9]{6}$"),
                            QRegularExpression::CaseInsensitiveOption);
}

QRegularExpression SettingsTemporaryPattern(const QString& settingsFileName) {
  return QRegularExpression(u'^' + QRegularExpression::escape(settingsFileName) +
                            QStringLiteral("\\.[A-Za-z0-9]{6}$"));
}

QByteArray PictureTemporaryTemplate(const QByteArray& pictureName) {
  QByteArray name = pictureName;
  if (name.size() > MaxKeptNameBytes) {
    // The extension says the temporary is a picture's: it stays, the middle of the name goes.
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray extension =
        dot > 0 && name.size() - dot <= MaxExtensionBytes ? name.mid(dot) : QByteArray();
    qsizetype keep = MaxKeptNameBytes - extension.size();
    // Never inside a UTF-8 character: a name cut there is listed with a replacement character,
    // which names no file, and the temporary could never be removed.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name = name.left(keep) + extension;
  }
  return '.' + name + ".XXXXXX";
}
