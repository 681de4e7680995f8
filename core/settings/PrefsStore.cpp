#include "core/settings/PrefsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <utility>

#include "core/Log.h"
#include "core/settings/FileKind.h"
#include "core/settings/PSFunctions.h"
#include "core/text/restext.h"

// The maker's and product's names, as in the string table.
const QString PrefsSectionName = QStringLiteral("\\Software\\Velmoran\\Pictorel");

QString PrefsLocations::fileOf(uint8_t store) const {
  switch (store) {
    case StoreRegistry:
      return userFile;
    case StoreSystemIni:
      return systemIni;
    case StoreProgramIni:
      // An installed program has no ini beside it: the choice keeps the user's file.
      return programIni.isEmpty() ? userFile : programIni;
    default:
      return {};
  }
}

QString PrefsLocations::makerFolder() const {
  return userFile.isEmpty() ? QString() : QFileInfo(userFile).absolutePath();
}

QString programIniIn(const QString& programFolder) {
  // An installed program sits in a bin folder (/usr/bin, /usr/local/bin, ~/.local/bin), shared
  // with other programs and often not writable: no place for its settings, even for root. A copy
  // run from its own folder (a build folder, a portable copy) keeps them beside itself.
  const QString folder = QDir::cleanPath(programFolder);
  if (folder.isEmpty() || QFileInfo(folder).fileName() == QLatin1String("bin")) return {};
  return QDir(folder).filePath(restext::ProductName + QStringLiteral(".ini"));
}

PrefsLocations standardPrefsLocations() {
  PrefsLocations where;
  const QString iniName = restext::ProductName + QStringLiteral(".ini");

  QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!configHome.startsWith(u'/')) configHome = QDir::homePath() + QStringLiteral("/.config");
  where.userFile = configHome + u'/' + restext::AuthorName + u'/' + restext::ProductName +
                   QStringLiteral(".conf");

  QString systemFolder;
  const QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
  for (const QString& dir : dirs) {
    if (dir.startsWith(u'/')) {  // relative entries are invalid and skipped
      systemFolder = dir;
      break;
    }
  }
  if (systemFolder.isEmpty()) systemFolder = QStringLiteral("/etc/xdg");
  where.systemIni = QDir(systemFolder).filePath(iniName);

  if (QCoreApplication::instance())
    where.programIni = programIniIn(QCoreApplication::applicationDirPath());
  where.defaultPicturesFolder = GetMyPicturesFolder();
  return where;
}

bool storeFileExists(const QString& path) { return fileKindOf(path) == FileKind::Regular; }

PrefsStoreKind chooseStore(const PrefsLocations& where) {
  const std::pair<const QString&, PrefsStoreKind> iniFiles[] = {{where.programIni, StoreProgramIni},
                                                                {where.systemIni, StoreSystemIni}};
  for (const auto& [path, store] : iniFiles) {
    const FileKind kind = fileKindOf(path);
    if (kind == FileKind::Regular) return store;
    if (kind != FileKind::Missing)
      qCWarning(lcCore) << "the settings file" << path << "is" << qUtf8Printable(fileKindName(kind))
                        << "- left alone, and not a store";
  }
  return StoreRegistry;
}
