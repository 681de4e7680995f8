#include "core/formats/StaleTemporaries.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <mutex>

#include "core/Log.h"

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
  return QRegularExpression(QStringLiteral("^\\..+\\.(bmp|jpe?g)\\.[A-Za-z0-9]{6}$"),
                            QRegularExpression::CaseInsensitiveOption);
}

QRegularExpression SettingsTemporaryPattern(const QString& settingsFileName) {
  return QRegularExpression(u'^' + QRegularExpression::escape(settingsFileName) +
                            QStringLiteral("\\.[A-Za-z0-9]{6}$"));
}
