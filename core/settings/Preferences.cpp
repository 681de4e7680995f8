/*
 * Loads and saves the process-wide settings record through the ini file of the chosen store. One
 * table pairs each key with a member pointer, and std::visit picks the parser or formatter from
 * the member's type, so reading and writing stay in step. The window keys sit outside the table.
 * Load reads the size before the position, and save writes the position first. Store selection,
 * deleting the stores and the quit question go through Dialogs, and the last four functions apply
 * everything to the global record and this process's locations.
 */
#include "core/settings/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <variant>

#include "core/desktop/Dialogs.h"
#include "core/settings/IniFile.h"
#include "core/settings/PSFunctions.h"
#include "core/text/restext.h"

// The record that the wrappers without a record argument read and write.
TPrefs Prefs;

namespace {

using Field = std::variant<int TPrefs::*, bool TPrefs::*, QString TPrefs::*,
                           ImageExtensionChoice TPrefs::*, ImageRatioChoice TPrefs::*,
                           NameSuffixChoice TPrefs::*, IntervalloUnitIndex TPrefs::*>;

// One entry of the key table; the variant lets fields of different types share a single array.
struct KeyField {
  QStringView key;
  Field field;
};

// The window's keys come first and are handled apart: their order differs between reading
// and writing, and the position's default depends on the size.
constexpr QStringView KeyTop = u"Top";
constexpr QStringView KeyLeft = u"Left";
constexpr QStringView KeyHeight = u"Height";
constexpr QStringView KeyWidth = u"Width";
constexpr QStringView KeyPicturesFolder = u"Dossier Images";

// Every other field, in the order it is read and written.
const KeyField Fields[] = {
    {u"Sauver préférences en quittant", &TPrefs::SaveOnQuit},
    {u"Extension de l'image", &TPrefs::ImageExtension},
    {u"Qualité de la compression Jpeg", &TPrefs::JpegQuality},
    {u"Ratio de l'image", &TPrefs::ImageRatio},
    {u"Ajouter au nom de l'image", &TPrefs::NameSuffixKind},
    {u"Racine", &TPrefs::Root},
    {u"Longueur de Racine", &TPrefs::RootLength},
    {u"Nb de Digits", &TPrefs::Digits},
    {u"Tri des raccourcis par nom", &TPrefs::SortShortcutsByName},
    {u"Confirmer Delete", &TPrefs::ConfirmOverwrite},
    {u"Mute", &TPrefs::MuteSound},
    {u"Deinterlace", &TPrefs::DeinterlacePictures},
    {u"Volume", &TPrefs::SoundVolume},
    {u"Beep", &TPrefs::BeepOn},
    {KeyPicturesFolder, &TPrefs::PicturesFolder},
    {u"Intervallo Value", &TPrefs::IntervalloValue},
    {u"Intervallo Unit", &TPrefs::IntervalloUnit},
    {u"Utiliser nom vidéo", &TPrefs::UseVideoName},
    {u"Limiter longueur", &TPrefs::LimitLength},
    {u"Imagette Gauche", &TPrefs::PictureAtLeft},
    // Newer keys, after every older one: an older program keeps them untouched on its saves.
    {u"Compression Png", &TPrefs::PngCompression},
    {u"Métadonnées", &TPrefs::WriteOrigin},
};

// Puts the product name in place of every "%s" of a resource text before it is shown.
QString withProductName(QString text) {
  return text.replace(QLatin1String("%s"), restext::ProductName);
}

// Reads only the PrefsSectionName section. It holds a reference, so the IniFile must outlive it,
// as the locals in LoadPrefs do by declaration order.
class Reader {
 public:
  explicit Reader(const IniFile& ini) : m_ini(ini) {}

  int integer(QStringView key, int fallback) const {
    const auto text = m_ini.value(PrefsSectionName, key.toString());
    if (!text) return fallback;
    bool ok = false;
    // Text after trimming that is not wholly a decimal int, such as "12x" or a value past the int
    // range, gives the fallback, not 0.
    const int value = text->trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
  }
  // Any nonzero number reads as true, so "2" is true; unparsable text keeps the fallback.
  bool boolean(QStringView key, bool fallback) const { return integer(key, fallback ? 1 : 0) != 0; }
  QString string(QStringView key, const QString& fallback) const {
    // A key that is present but empty yields the empty string; the fallback is used only when the
    // key is absent.
    return m_ini.value(PrefsSectionName, key.toString()).value_or(fallback);
  }

 private:
  const IniFile& m_ini;
};

// Half the free space, rounded toward zero; no overflow whatever the stored size.
int centred(int screen, int window) {
  // Worked in 64 bits: screen 1080 and window 541 give 269; a 400 screen and a 541 window give
  // -141/2 = -70.
  const long long offset = (static_cast<long long>(screen) - window) / 2;
  return static_cast<int>(std::clamp<long long>(offset, INT_MIN, INT_MAX));
}

// Booleans are stored as "1" and "0", which Reader::boolean reads back.
QString flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

QString prefsVersionValue(const QString& versionText) {
  return restext::ProductName + u' ' + versionText + QStringLiteral(" En by ") +
         restext::AuthorName;
}

SaveStamp currentSaveStamp(const QString& versionText) {
  SaveStamp stamp;
  stamp.versionText = versionText;
  // Without an application object the program path cannot be asked for, so exeName stays empty.
  if (QCoreApplication::instance()) stamp.exeName = QCoreApplication::applicationFilePath();
  stamp.when = QDateTime::currentDateTime();
  return stamp;
}

void LoadPrefs(TPrefs& prefs, const PrefsLocations& where, QSize screenSize) {
  // The defaults come from a fresh record, so each missing or bad key falls back to its member
  // initializer.
  const TPrefs defaults;
  prefs.PrefsStore = chooseStore(where);
  const IniFile ini = IniFile::load(where.fileOf(prefs.PrefsStore));
  const Reader read(ini);

  // Size before position: the default position centres the size just read, not the default size.
  prefs.WindowWidth = read.integer(KeyWidth, defaults.WindowWidth);
  prefs.WindowHeight = read.integer(KeyHeight, defaults.WindowHeight);
  prefs.WindowTop = read.integer(KeyTop, centred(screenSize.height(), prefs.WindowHeight));
  prefs.WindowLeft = read.integer(KeyLeft, centred(screenSize.width(), prefs.WindowWidth));

  for (const KeyField& kf : Fields) {
    // Fallback chain: stored folder, then the location default, then home. A stored "  " or an
    // uncreatable path becomes the default, and an empty default becomes the home folder.
    if (kf.key == KeyPicturesFolder) {
      QString folder = read.string(kf.key, {});
      // An empty folder would send every picture to the root of the file system.
      if (folder.trimmed().isEmpty()) folder = where.defaultPicturesFolder;
      // A folder that cannot hold pictures (a NUL byte, a place that cannot be created) is an
      // unusable value like any other: the default takes its place.
      if (!createFolderWithParents(withTrailingSlash(folder))) folder = where.defaultPicturesFolder;
      if (folder.isEmpty()) folder = GetPersonalFolder();
      prefs.PicturesFolder = withTrailingSlash(folder);
      // The chosen folder is created again with its trailing slash; this result is not checked.
      createFolderWithParents(prefs.PicturesFolder);
      continue;
    }
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(prefs.*member)>;
          // Selected at compile time per member type: int, then enums as numbers, then bool, then
          // QString for what remains.
          if constexpr (std::is_same_v<T, int>)
            prefs.*member = read.integer(kf.key, defaults.*member);
          else if constexpr (std::is_enum_v<T>)  // every int is a value of these enums
            prefs.*member = T(read.integer(kf.key, defaults.*member));
          else if constexpr (std::is_same_v<T, bool>)
            prefs.*member = read.boolean(kf.key, defaults.*member);
          else
            prefs.*member = read.string(kf.key, defaults.*member);
        },
        kf.field);
  }
}

// The existing file is loaded first, so sections and keys not written here survive the save.
bool SavePrefs(const TPrefs& prefs, const PrefsLocations& where, const SaveStamp& stamp,
               QString* why) {
  const auto failed = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  const QString path = where.fileOf(prefs.PrefsStore);
  // StoreNone has no file; the reason is left empty on purpose.
  if (path.isEmpty()) return failed({});
  IniFile ini = IniFile::load(path);
  // Never replace a file whose other contents could not be read.
  if (ini.unreadable()) return failed(ini.unreadableReason());

  auto put = [&](QStringView key, const QString& value) {
    ini.setValue(PrefsSectionName, key.toString(), value);
  };
  // The stamp comes first, then Top, Left, Height, Width, which is the reverse of the reading
  // order.
  put(u"Version", prefsVersionValue(stamp.versionText));
  put(u"Dernière Sauvegarde", stamp.when.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
  put(u"Exename", stamp.exeName);
  put(KeyTop, QString::number(prefs.WindowTop));
  put(KeyLeft, QString::number(prefs.WindowLeft));
  put(KeyHeight, QString::number(prefs.WindowHeight));
  put(KeyWidth, QString::number(prefs.WindowWidth));
  for (const KeyField& kf : Fields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(prefs.*member)>;
          // Enums are written as their numbers, so ExtensionPng is stored as "2".
          if constexpr (std::is_same_v<T, int> || std::is_enum_v<T>)
            put(kf.key, QString::number(int(prefs.*member)));
          else if constexpr (std::is_same_v<T, bool>)
            put(kf.key, flag(prefs.*member));
          else
            put(kf.key, prefs.*member);
        },
        kf.field);
  }

  // The store's folder is created only once the contents are ready. The user file's folder may be
  // missing, for example after DeletePrefs has removed it.
  if (const QString reason = createFolderReason(QFileInfo(path).absolutePath()); !reason.isEmpty())
    return failed(reason);
  return ini.save(path, why);
}

void SelectPrefsStore(TPrefs& prefs, int index, const PrefsLocations& where) {
  // Index 0 maps to StoreRegistry, 1 to StoreSystemIni and 2 to StoreProgramIni; choosing the
  // program ini deletes nothing.
  if (index < 0 || index > 2) return;
  prefs.PrefsStore = static_cast<PrefsStoreKind>(index + 1);
  // The ini files found first at start would hide the chosen store: they go.
  if (prefs.PrefsStore == StoreRegistry || prefs.PrefsStore == StoreSystemIni) {
    if (storeFileExists(where.programIni)) DeleteFileForced(where.programIni);
  }
  if (prefs.PrefsStore == StoreRegistry) {
    if (storeFileExists(where.systemIni)) DeleteFileForced(where.systemIni);
  }
}

// Nothing is touched unless the answer is Yes.
void DeletePrefs(const PrefsLocations& where, Dialogs& dialogs) {
  if (dialogs.Ask(withProductName(restext::DeletePrefsQuestion),
                  {DialogButton::Yes, DialogButton::No}) != DialogButton::Yes)
    return;

  // found records that a store file existed, whether or not its deletion succeeded.
  bool found = false;
  for (const QString& ini : {where.programIni, where.systemIni}) {
    if (storeFileExists(ini)) {
      DeleteFileForced(ini);
      found = true;
    }
  }
  if (storeFileExists(where.userFile)) {
    found = true;
    DeleteFileForced(where.userFile);
  }
  // The maker's folder goes with its last file, as its registry key would.
  const QString maker = where.makerFolder();
  if (!maker.isEmpty() && QFileInfo(maker).isDir()) QDir().rmdir(maker);  // fails unless empty

  // An empty result is shown through Ask with a single Ok button.
  if (found)
    dialogs.Inform(withProductName(restext::PrefsErased));
  else
    dialogs.Ask(withProductName(restext::PrefsNotFound), {DialogButton::Ok});
}

QuitSaving QuitPrompt(bool saveOnQuit, Dialogs& dialogs) {
  if (saveOnQuit) return QuitSaving::Save;
  // Any answer other than All or Yes, a dismissed dialog included, means DontSave.
  switch (dialogs.Ask(withProductName(restext::QuitPromptText),
                      {DialogButton::Yes, DialogButton::No, DialogButton::All})) {
    case DialogButton::All:
      return QuitSaving::SaveAndSaveOnQuit;
    case DialogButton::Yes:
      return QuitSaving::Save;
    default:
      return QuitSaving::DontSave;
  }
}

// Every wrapper computes the locations afresh, reading the environment and the pictures folder
// again on each call.
void LoadPrefs(QSize screenSize) { LoadPrefs(Prefs, standardPrefsLocations(), screenSize); }

bool SavePrefs(const QString& versionText) {
  return SavePrefs(Prefs, standardPrefsLocations(), currentSaveStamp(versionText));
}

void SelectPrefsStore(int index) { SelectPrefsStore(Prefs, index, standardPrefsLocations()); }

void DeletePrefs(Dialogs& dialogs) { DeletePrefs(standardPrefsLocations(), dialogs); }
