/*
 * Tests for the settings layer: loading from three stores, saving, choosing a store, deleting and
 * the quit prompt. Each test gets a fresh temporary folder holding the program ini, the system
 * ini, the user file and the default pictures folder, reached through the fixture's `where`.
 * LoadPrefs fills a TPrefs from the highest-ranked store and records which store that was in
 * PrefsStore. SavePrefs writes back only to the store so recorded, which is why most save tests
 * load first or set PrefsStore by hand. ScriptedDialogs, LogCapture and NamedPipe stand in for
 * user answers, the log and blocking files, so each behaviour is checked without a screen or a
 * hang.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>

#include "core/settings/IniFile.h"
#include "core/settings/PSFunctions.h"
#include "core/settings/Preferences.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/ScriptedDialogs.h"

// Readable failures: the settings as they would be saved.
void PrintTo(const TPrefs& p, std::ostream* os) {
  *os << "store " << int(p.PrefsStore) << ", window " << p.WindowLeft << "," << p.WindowTop << " "
      << p.WindowWidth << "x" << p.WindowHeight << ", folder \"" << p.PicturesFolder.toStdString()
      << "\", root \"" << p.Root.toStdString() << "\", quality " << p.JpegQuality << ", ...";
}

namespace {

// Every load that takes no screen argument centres against this size.
const QSize Screen(1920, 1080);

// The three stores and the default pictures folder, all inside one temporary folder.
class PreferencesTest : public ::testing::Test {
 protected:
  // Only the two ini folders are made here, so the user file's folder and the pictures folder
  // exist only when the code under test creates them.
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    where.programIni = path("program/Pictorel.ini");
    where.systemIni = path("etc/xdg/Pictorel.ini");
    where.userFile = path("config/Velmoran/Pictorel.conf");
    where.defaultPicturesFolder = path("home/Pictures");
    QDir().mkpath(path("program"));
    QDir().mkpath(path("etc/xdg"));
  }

  // Every store and helper path is built here, so nothing a test writes escapes the temporary
  // folder.
  QString path(const QString& relative) const { return m_dir.filePath(relative); }

  // Makes the parent folders first, so a test can write any store without its own mkpath.
  // Truncation replaces an earlier case's content inside a loop.
  static void write(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // Gives an empty array for a missing or unreadable file, so comparisons fail plainly instead of
  // throwing.
  static QByteArray read(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Prepends the section header that every test store uses, so a case only supplies its key lines.
  static QByteArray section(const QByteArray& body) {
    return "[\\Software\\Velmoran\\Pictorel]\n" + body;
  }
  // Includes hidden entries, so a leftover dot-file from a save would make the list non-empty.
  QStringList entries(const QString& folder) const {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // A fixed stamp keeps saved files byte-for-byte predictable. It shows up as the Version,
  // Dernière Sauvegarde and Exename lines checked further down.
  static SaveStamp stamp() {
    return {QStringLiteral("4.1.3"), QStringLiteral("/opt/pictorel/pictorel"),
            QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))};
  }

  // Starts from a default-constructed record each time, so values from a previous case in a loop
  // cannot leak into the result.
  TPrefs loaded(QSize screen = Screen) const {
    TPrefs prefs;
    LoadPrefs(prefs, where, screen);
    return prefs;
  }

  PrefsLocations where;

 private:
  QTemporaryDir m_dir;
};

// A record whose every field differs from its default.
TPrefs unusualPrefs() {
  // PrefsStore and PicturesFolder are left at their defaults. The callers set them, because they
  // decide where a save goes.
  TPrefs p;
  p.WindowTop = -12;
  p.WindowLeft = 3000;
  p.WindowHeight = 600;
  p.WindowWidth = 800;
  p.SaveOnQuit = true;
  p.ImageExtension = ExtensionJpeg;
  p.JpegQuality = 93;
  p.ImageRatio = RatioForced16x9;
  p.NameSuffixKind = SuffixTimecode;
  p.Root = QStringLiteral("Été à Nice");
  p.RootLength = 12;
  p.Digits = 6;
  p.SortShortcutsByName = false;
  p.ConfirmOverwrite = false;
  p.MuteSound = true;
  p.DeinterlacePictures = true;
  p.SoundVolume = 30;
  p.BeepOn = true;
  p.IntervalloValue = 250;
  p.IntervalloUnit = UnitMinutes;
  p.UseVideoName = false;
  p.LimitLength = false;
  p.PictureAtLeft = false;
  p.PngCompression = 9;
  p.WriteOrigin = false;
  return p;
}

// Expected defaults are 686 wide and 541 high. On a 1920x1080 screen that centres to top
// (1080-541)/2 = 269 and left (1920-686)/2 = 617.
TEST_F(PreferencesTest, FirstStartTakesEveryDefaultInACentredWindowAndCreatesThePicturesFolder) {
  // Whatever the record held before, a load without any store gives the defaults.
  TPrefs prefs = unusualPrefs();
  // Loading over unusualPrefs proves that LoadPrefs resets every field rather than only filling in
  // what a store holds.
  LoadPrefs(prefs, where, Screen);

  TPrefs expected;
  expected.PrefsStore = StoreRegistry;
  expected.WindowHeight = 541;
  expected.WindowWidth = 686;
  expected.WindowTop = (1080 - 541) / 2;
  expected.WindowLeft = (1920 - 686) / 2;
  expected.PicturesFolder = where.defaultPicturesFolder + "/";
  EXPECT_EQ(prefs, expected);
  EXPECT_EQ(prefs.Root, "Pictorel");
  EXPECT_TRUE(QFileInfo(where.defaultPicturesFolder).isDir());
  // The pictures folder is created on load, but the user file is not.
  EXPECT_FALSE(QFile::exists(where.userFile)) << "loading never writes";
}

// stored holds the key lines placed under the section header. top and left are the expected
// results for that screen.
struct CentringCase {
  const char* what;
  QByteArray stored;
  QSize screen;
  int top, left;
};

// Worked cases, width defaulting to 686. Height 600 on 1920x1080 gives top (1080-600)/2 = 240 and
// left (1920-686)/2 = 617. A screen of 600x500 gives top (500-541)/2 = -20.5, cut to -20. Height
// INT_MIN on 100x100 gives (100+2147483648)/2 = 1073741874, which only works if the sum is formed
// in a type wider than 32-bit int.
TEST_F(PreferencesTest, MissingPositionCentresTheStoredSizeRoundingTowardZero) {
  const CentringCase cases[] = {
      {"stored height only", "Height=600\n", {1920, 1080}, 240, 617},
      {"stored size", "Height=601\nWidth=801\n", {1024, 768}, 83, 111},
      {"window larger than the screen", "", {600, 500}, -20, -43},
      {"stored position wins", "Top=5\nLeft=7\n", {1920, 1080}, 5, 7},
      {"huge stored size does not overflow", "Height=-2147483648\n", {100, 100}, 1073741874, -293},
  };
  // The same userFile is overwritten for each case, so each load sees only that case's keys.
  for (const auto& c : cases) {
    write(where.userFile, section(c.stored));
    const TPrefs prefs = loaded(c.screen);
    EXPECT_EQ(prefs.WindowTop, c.top) << c.what;
    EXPECT_EQ(prefs.WindowLeft, c.left) << c.what;
  }
}

// The three flags say which files exist. store and width are what the load is expected to report.
struct PrecedenceCase {
  bool program, system, user;
  uint8_t store;
  int width;
};

// Each file carries its own width (301, 302, 303), so the width shows which file was read. With no
// file at all the load reports StoreRegistry and the default 686.
TEST_F(PreferencesTest, ProgramFolderIniBeatsSystemIniWhichBeatsTheUserFile) {
  const PrecedenceCase cases[] = {
      {true, true, true, StoreProgramIni, 301}, {true, false, false, StoreProgramIni, 301},
      {false, true, true, StoreSystemIni, 302}, {false, true, false, StoreSystemIni, 302},
      {false, false, true, StoreRegistry, 303}, {false, false, false, StoreRegistry, 686},
  };
  // All three files are removed first, so the flags alone decide what exists for each case.
  for (const auto& c : cases) {
    QFile::remove(where.programIni);
    QFile::remove(where.systemIni);
    QFile::remove(where.userFile);
    if (c.program) write(where.programIni, section("Width=301\n"));
    if (c.system) write(where.systemIni, section("Width=302\n"));
    if (c.user) write(where.userFile, section("Width=303\n"));
    const TPrefs prefs = loaded();
    EXPECT_EQ(prefs.PrefsStore, c.store) << c.program << c.system << c.user;
    EXPECT_EQ(prefs.WindowWidth, c.width) << c.program << c.system << c.user;
  }
}

// Having the file is enough to be the store, even without a matching section. The user file's 303
// is then ignored and the default 686 applies.
TEST_F(PreferencesTest, IniWithoutOurSectionIsStillTheStoreAndGivesDefaults) {
  write(where.programIni, "[Other]\nWidth=999\n");
  write(where.userFile, section("Width=303\n"));
  const TPrefs prefs = loaded();
  EXPECT_EQ(prefs.PrefsStore, StoreProgramIni);
  EXPECT_EQ(prefs.WindowWidth, 686);
}

TEST_F(PreferencesTest, FolderNamedLikeAnIniFileIsNotAStore) {
  // A folder at the ini's path is skipped, and the load falls back to the user file's store.
  QDir().mkpath(where.programIni);
  EXPECT_EQ(loaded().PrefsStore, StoreRegistry);
}

// What stands at `path`, links not followed.
QString whatIs(const QString& path) {
  // lstat rather than stat: a link is reported as itself, so the test can check that a link was
  // not replaced by a file or removed.
  struct stat info;
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return "nothing";
  if (S_ISLNK(info.st_mode)) return "a link";
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a named pipe";
  // Devices and sockets land in the last branch.
  return S_ISREG(info.st_mode) ? "a file" : "something else";
}

struct NotAFileCase {
  const char* what;
  std::function<void()> arrange;  // puts it in the program ini's place
  QString pipe;                   // a reader stuck on it is let go after a while
};

// A named pipe would hold the start for ever; a device or a folder holds no settings. Each is
// passed over with a word in the log, and nothing reads, replaces or deletes it.
TEST_F(PreferencesTest, AnythingButAFileNamedLikeAnIniFileIsPassedOverAndLeftAlone) {
  // One real pipe outside the ini's place, shared by the cases that need a pipe to let go.
  const NamedPipe pipe(path("pipes/fifo"));
  ASSERT_TRUE(pipe.made());
  const NotAFileCase cases[] = {
      {"a folder", [&] { QDir().mkpath(where.programIni); }, pipe.path()},
      {"a named pipe", [&] { ASSERT_TRUE(NamedPipe(where.programIni).made()); }, where.programIni},
      {"a link to a named pipe", [&] { QFile::link(pipe.path(), where.programIni); }, pipe.path()},
      {"a link to a device", [&] { QFile::link("/dev/null", where.programIni); }, pipe.path()},
  };
  write(where.userFile, section("Width=303\n"));
  // Each case arranges a different object at programIni, loads, and checks that the user file was
  // used and a warning named the path.
  for (const NotAFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    // Recorded before LoadPrefs and SelectPrefsStore run, so any change either makes to the object
    // at programIni shows up below.
    const QString before = whatIs(where.programIni);
    ASSERT_NE(before, "nothing");
    const LogCapture log;
    TPrefs prefs;
    EXPECT_TRUE(finishesAlone([&] { LoadPrefs(prefs, where, Screen); }, c.pipe));
    EXPECT_EQ(prefs.PrefsStore, StoreRegistry);
    EXPECT_EQ(prefs.WindowWidth, 303) << "the user's file is the store";
    EXPECT_FALSE(log.warningsAbout(where.programIni).isEmpty());

    // Choosing the user's store would normally delete programIni. Here the object there must stay
    // exactly as it was.
    SelectPrefsStore(prefs, 0, where);  // deletes the ini files that would hide the user's
    EXPECT_EQ(whatIs(where.programIni), before);

    // One of these two calls fails harmlessly: remove clears a file, link or pipe, and rmdir
    // clears a folder. Together they empty the place for the next case.
    QFile::remove(where.programIni);
    QDir().rmdir(where.programIni);
  }
  // Links to the shared pipe were removed above, but the pipe itself must have survived them.
  EXPECT_TRUE(pipe.isStillAPipe());
}

TEST_F(PreferencesTest, AUserFileThatIsANamedPipeIsNeitherReadNorReplaced) {
  const NamedPipe pipe(where.userFile);
  ASSERT_TRUE(pipe.made());
  const LogCapture log;
  TPrefs prefs;
  // Reading the pipe would block. Finishing on its own shows the load never opened it for reading.
  ASSERT_TRUE(pipe.finishesAlone([&] { LoadPrefs(prefs, where, Screen); }));
  EXPECT_EQ(prefs.PrefsStore, StoreRegistry);
  EXPECT_EQ(prefs.WindowWidth, 686);
  const QStringList said = log.warningsAbout(where.userFile);
  ASSERT_FALSE(said.isEmpty());
  EXPECT_TRUE(said.front().contains("named pipe")) << said.front().toStdString();

  // saved starts true so that the expected false can only come from SavePrefs.
  bool saved = true;
  QString why;
  EXPECT_TRUE(pipe.finishesAlone([&] { saved = SavePrefs(prefs, where, stamp(), &why); }));
  EXPECT_FALSE(saved);
  // The reason is a system-style phrase, not an errno text, because a pipe is not a write error.
  EXPECT_EQ(why, "Is a named pipe");
  EXPECT_TRUE(pipe.isStillAPipe());
}

struct ValueCase {
  const char* line;
  std::function<bool(const TPrefs&)> check;
};

// Digits falls back to 4 when its text is not a number or is empty. Surrounding spaces are
// accepted. A volume past the int range gives 100. Any nonzero boolean counts as true and
// non-numeric text as the default. Out-of-range numbers such as quality 250 or unit -7 are kept as
// read. Trailing text after digits ("12abc") makes the whole value unparsable.
TEST_F(PreferencesTest, UnparsableOrMissingValuesTakeTheirDefaultsAndNothingIsRangeChecked) {
  const ValueCase cases[] = {
      {"Nb de Digits=abc", [](const TPrefs& p) { return p.Digits == 4; }},
      {"Nb de Digits=", [](const TPrefs& p) { return p.Digits == 4; }},
      {"Volume= 70 ", [](const TPrefs& p) { return p.SoundVolume == 70; }},
      {"Volume=99999999999", [](const TPrefs& p) { return p.SoundVolume == 100; }},
      {"Mute=yes", [](const TPrefs& p) { return !p.MuteSound; }},
      {"Mute=2", [](const TPrefs& p) { return p.MuteSound; }},
      {"Confirmer Delete=0", [](const TPrefs& p) { return !p.ConfirmOverwrite; }},
      {"Tri des raccourcis par nom=junk", [](const TPrefs& p) { return p.SortShortcutsByName; }},
      {"Qualité de la compression Jpeg=250", [](const TPrefs& p) { return p.JpegQuality == 250; }},
      {"Intervallo Unit=-7", [](const TPrefs& p) { return p.IntervalloUnit == -7; }},
      {"Racine=", [](const TPrefs& p) { return p.Root.isEmpty(); }},
      {"Width=12abc", [](const TPrefs& p) { return p.WindowWidth == 686; }},
  };
  // Each case is the only key in the file, so every other field keeps its default.
  for (const auto& c : cases) {
    write(where.userFile, section(QByteArray(c.line) + "\n"));
    EXPECT_TRUE(c.check(loaded())) << c.line;
  }
}

TEST_F(PreferencesTest, FilesFromBeforePngReadAsBeforeAndTheNewKeysTakeTheirDefaults) {
  // Written by a program that knew BMP and JPEG only.
  write(where.userFile, section("Extension de l'image=1\nQualité de la compression Jpeg=80\n"));
  // Extension value 1 maps to ExtensionJpeg. PngCompression defaults to 6 and WriteOrigin to true
  // when their keys are absent.
  TPrefs old = loaded();
  EXPECT_EQ(old.ImageExtension, ExtensionJpeg);
  EXPECT_EQ(old.JpegQuality, 80);
  EXPECT_EQ(old.PngCompression, 6);
  EXPECT_TRUE(old.WriteOrigin) << "pictures say where they come from unless turned off";

  // PNG is a value of its own, beside the older ones.
  write(where.userFile,
        section("Extension de l'image=2\nCompression Png=3\nMétadonnées=0\n"));
  // Extension value 2 maps to ExtensionPng.
  const TPrefs png = loaded();
  EXPECT_EQ(png.ImageExtension, ExtensionPng);
  EXPECT_EQ(png.PngCompression, 3);
  EXPECT_FALSE(png.WriteOrigin);
}

// A stored folder without a trailing slash gets one, and it is created with its missing parents
// during the load.
TEST_F(PreferencesTest, StoredPicturesFolderGetsItsSlashAndIsCreatedWithItsParents) {
  const QString folder = path("deep/er/pics");
  write(where.userFile, section("Dossier Images=" + folder.toUtf8() + "\n"));
  EXPECT_EQ(loaded().PicturesFolder, folder + "/");
  EXPECT_TRUE(QFileInfo(folder).isDir());

  // Unusable folders give the default: empty (every picture at the root of the file system), a
  // NUL byte, or a folder that cannot be created (here under a plain file).
  QFile plain(path("plain"));
  // A plain file here makes plain/pics impossible to create, which forces the fallback.
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // The empty value, the value with an embedded NUL (eight bytes, built with an explicit length)
  // and the folder under a file all give the default folder with its slash.
  for (const QByteArray& stored :
       {QByteArray(), QByteArray("/tmp/a\0b", 8), (path("plain") + "/pics").toUtf8()}) {
    write(where.userFile, section("Dossier Images=" + stored + "\n"));
    EXPECT_EQ(loaded().PicturesFolder, where.defaultPicturesFolder + "/") << stored.constData();
  }
}

// Returns an empty string on success or when the folder already exists. Otherwise it returns the
// system's error text, including when the path is itself a file.
TEST(CreateFolderReasonTest, SaysWhyAFolderCannotBeMade) {
  QTemporaryDir dir;
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_EQ(createFolderReason(dir.filePath("a/b/c")), QString());
  EXPECT_TRUE(QFileInfo(dir.filePath("a/b/c")).isDir());
  EXPECT_EQ(createFolderReason(dir.path()), QString()) << "an existing folder is fine";
  EXPECT_EQ(createFolderReason(dir.filePath("plain/sub")), "Not a directory");
  EXPECT_EQ(createFolderReason(dir.filePath("plain")), "Not a directory");
  // The NUL makes the path unusable as a C string, hence "Invalid argument".
  EXPECT_EQ(createFolderReason(QString("/tmp/a") + QChar(0) + "b"), "Invalid argument");
}

// StoreRegistry sends the save to userFile. The loaded record must equal the saved one in every
// field.
TEST_F(PreferencesTest, EveryFieldSurvivesASaveAndALoad) {
  TPrefs saved = unusualPrefs();
  saved.PrefsStore = StoreRegistry;
  saved.PicturesFolder = path("pictures") + "/";
  ASSERT_TRUE(SavePrefs(saved, where, stamp()));
  EXPECT_EQ(loaded(), saved);

  // Values a reader would trim or unquote come back as they were.
  saved.Root = QStringLiteral(" \"quoted\" ");
  ASSERT_TRUE(SavePrefs(saved, where, stamp()));
  EXPECT_EQ(loaded().Root, saved.Root);
}

// The lines come out in a fixed order: the header, three stamp lines, then every field. Enums are
// written as numbers: Jpeg is 1, RatioForced16x9 is 2, SuffixTimecode is 0 and UnitMinutes is 2.
TEST_F(PreferencesTest, SaveWritesTheStampThenTheFieldsAsDecimalTextAndBooleansAsZeroOrOne) {
  TPrefs prefs = unusualPrefs();
  prefs.PrefsStore = StoreProgramIni;
  prefs.PicturesFolder = QStringLiteral("/pics/");
  ASSERT_TRUE(SavePrefs(prefs, where, stamp()));
  const QStringList lines =
      QString::fromUtf8(read(where.programIni)).split('\n', Qt::SkipEmptyParts);
  const QStringList expected = {
      "[\\Software\\Velmoran\\Pictorel]",
      "Version=Pictorel 4.1.3 En by Velmoran",
      "Dernière Sauvegarde=2024/03/05 07:08:09",
      "Exename=/opt/pictorel/pictorel",
      "Top=-12",
      "Left=3000",
      "Height=600",
      "Width=800",
      "Sauver préférences en quittant=1",
      "Extension de l'image=1",
      "Qualité de la compression Jpeg=93",
      "Ratio de l'image=2",
      "Ajouter au nom de l'image=0",
      "Racine=Été à Nice",
      "Longueur de Racine=12",
      "Nb de Digits=6",
      "Tri des raccourcis par nom=0",
      "Confirmer Delete=0",
      "Mute=1",
      "Deinterlace=1",
      "Volume=30",
      "Beep=1",
      "Dossier Images=/pics/",
      "Intervallo Value=250",
      "Intervallo Unit=2",
      "Utiliser nom vidéo=0",
      "Limiter longueur=0",
      "Imagette Gauche=0",
      "Compression Png=9",
      "Métadonnées=0",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(PreferencesTest, AnInstalledProgramKeepsItsSettingsInTheUserFileNeverBesideItself) {
  // Paths directly in /usr/bin or ~/.local/bin (a trailing slash does not matter) give no program
  // ini. Any other folder gets Pictorel.ini inside it.
  EXPECT_EQ(programIniIn(QStringLiteral("/usr/bin")), QString());
  EXPECT_EQ(programIniIn(QStringLiteral("/home/me/.local/bin/")), QString());
  EXPECT_EQ(programIniIn(QStringLiteral("/home/me/pictorel/build")),
            QStringLiteral("/home/me/pictorel/build/Pictorel.ini"));

  // The ini beside the program, chosen in the options, lands in the user's file instead.
  QDir().mkpath(path("usr/bin"));
  where.programIni = programIniIn(path("usr/bin"));
  // Although PrefsStore says program ini, the save is expected in userFile, with nothing written
  // into usr/bin. The next load then reads it back from there.
  TPrefs prefs = unusualPrefs();
  prefs.PrefsStore = StoreProgramIni;
  ASSERT_TRUE(SavePrefs(prefs, where, stamp()));
  EXPECT_TRUE(QFile::exists(where.userFile));
  EXPECT_TRUE(entries(path("usr/bin")).isEmpty());
  EXPECT_EQ(loaded().Root, prefs.Root);
}

// A default record has StoreNone. Saving it fails and creates none of the three files.
TEST_F(PreferencesTest, SaveBeforeAnyLoadWritesNothing) {
  TPrefs prefs;
  ASSERT_EQ(prefs.PrefsStore, StoreNone);
  EXPECT_FALSE(SavePrefs(prefs, where, stamp()));
  EXPECT_FALSE(QFile::exists(where.userFile));
  EXPECT_FALSE(QFile::exists(where.systemIni));
  EXPECT_FALSE(QFile::exists(where.programIni));
}

TEST_F(PreferencesTest, WindowsWrittenIniIsReadAndItsOtherContentSurvivesASave) {
  // CRLF line breaks, a section header and keys in a different letter case, and bytes outside
  // UTF-8. Those bytes are expected back as "Vacances à Noël", so each byte is read as one
  // character.
  const QByteArray windows =
      "; written on Windows\r\n"
      "[Other]\r\n"
      "Keep=this\r\n"
      "\r\n"
      "[\\SOFTWARE\\velmoran\\PICTOREL]\r\n"
      "Version=Pictorel 4.1.3 En by Velmoran\r\n"
      "sauver pr\xE9"
      "f\xE9"
      "rences en quittant=1\r\n"
      "QUALIT\xC9 DE LA COMPRESSION JPEG=85\r\n"
      "utiliser NOM VID\xC9O=0\r\n"
      "Racine=Vacances \xE0 No\xEBl\r\n"
      "HEIGHT=600\r\n"
      "Unrelated=value\r\n"
      "\r\n"
      "[Tail]\r\n"
      "Last=one\r\n";
  write(where.programIni, windows);

  TPrefs prefs = loaded();
  EXPECT_EQ(prefs.PrefsStore, StoreProgramIni);
  EXPECT_TRUE(prefs.SaveOnQuit);
  EXPECT_EQ(prefs.JpegQuality, 85);
  EXPECT_FALSE(prefs.UseVideoName);
  EXPECT_EQ(prefs.Root, QStringLiteral("Vacances à Noël"));
  EXPECT_EQ(prefs.WindowHeight, 600);

  // Only one field changes, so the check below can count that key once.
  prefs.JpegQuality = 60;
  ASSERT_TRUE(SavePrefs(prefs, where, stamp()));
  const QByteArray bytes = read(where.programIni);
  const QString text = QString::fromUtf8(bytes);
  // Round-tripping the text through UTF-8 must reproduce the exact bytes, which means the file is
  // valid UTF-8 after the save.
  EXPECT_EQ(text.toUtf8(), bytes) << "written as UTF-8";
  // Equal counts mean every line break in the file is CR LF.
  EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n")) << "line breaks kept as CR LF";
  EXPECT_TRUE(text.contains("[Other]\r\nKeep=this\r\n"));
  EXPECT_TRUE(text.contains("Unrelated=value\r\n"));
  EXPECT_TRUE(text.contains("[Tail]\r\nLast=one\r\n"));
  EXPECT_TRUE(text.startsWith("; written on Windows\r\n"));
  EXPECT_EQ(text.count("compression jpeg", Qt::CaseInsensitive), 1) << "replaced, not added";
  // The original differently-cased header is reused rather than a second one being added.
  EXPECT_EQ(text.count("[\\Software\\Velmoran\\Pictorel]", Qt::CaseInsensitive), 1);
  // Our keys stay in our section: nothing of ours after the next header.
  EXPECT_FALSE(text.mid(text.indexOf("[Tail]")).contains("Imagette"));

  const TPrefs again = loaded();
  // The file read back must equal the record that was saved.
  EXPECT_EQ(again, prefs);
}

// As Notepad saves it: UTF-16, low byte first, after its byte-order mark.
TEST_F(PreferencesTest, AUtf16IniIsReadAndWrittenBackWholeInUtf16) {
  QStringEncoder toUtf16(QStringConverter::Utf16LE);
  const QString text =
      "[Other]\r\n"
      "Keep=this\r\n"
      "\r\n"
      "[\\Software\\Velmoran\\Pictorel]\r\n"
      "Racine=Vacances à Noël\r\n"
      "Width=800\r\n";
  // The byte-order mark is prepended by hand, because the encoder alone does not emit one here.
  write(where.programIni, "\xFF\xFE" + QByteArray(toUtf16(text)));

  TPrefs prefs = loaded();
  EXPECT_EQ(prefs.PrefsStore, StoreProgramIni);
  EXPECT_EQ(prefs.Root, QStringLiteral("Vacances à Noël"));
  EXPECT_EQ(prefs.WindowWidth, 800);

  prefs.Root = QStringLiteral("Été");
  ASSERT_TRUE(SavePrefs(prefs, where, stamp()));
  const QByteArray bytes = read(where.programIni);
  // The mark is kept, and the rest must decode as UTF-16LE without error and with an even byte
  // count.
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  QStringDecoder fromUtf16(QStringConverter::Utf16LE);
  const QString written = fromUtf16(bytes.sliced(2));
  EXPECT_FALSE(fromUtf16.hasError());
  EXPECT_EQ(bytes.size() % 2, 0);
  EXPECT_TRUE(
      written.startsWith("[Other]\r\nKeep=this\r\n\r\n[\\Software\\Velmoran\\Pictorel]\r\n"));
  EXPECT_TRUE(written.contains("\r\nRacine=Été\r\n"));
  EXPECT_TRUE(written.contains("\r\nMétadonnées=1\r\n")) << "ours follow in UTF-16 too";
  EXPECT_EQ(loaded(), prefs);
}

struct GarbledCase {
  const char* what;
  QByteArray body;       // after our section's header
  const char* reported;  // the lines named in the log; empty: no warning
};

// What is not understood is said, by line; what is understood is used all the same.
TEST_F(PreferencesTest, AGarbledIniSaysWhichLinesItDidNotUnderstandAndUsesTheRest) {
  // Twenty-five identical unreadable lines, each kept at its full length, embedded zero byte
  // included.
  QByteArray noise;
  const char noiseLine[] = "\x01\x9C\xFE\x00\x17noise\n";
  for (int i = 0; i < 25; ++i) noise += QByteArray(noiseLine, sizeof noiseLine - 1);
  const GarbledCase cases[] = {
      {"nothing amiss", "; comment\n# comment\n\n\tWidth = 800\n[Other]\nx=1\n", ""},
      {"noise and cut lines",
       "Width=800\n\x89PNG\r\n\x1A\n; fine\nnot a setting\nHeight=600\n[\\Software\\Vel",
       "lines 3, 4, 6, 8"},
      {"more noise than is named", "Width=800\n" + noise,
       "lines 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 and 15 more"},
  };
  for (const GarbledCase& c : cases) {
    SCOPED_TRACE(c.what);
    write(where.userFile, section(c.body));
    const LogCapture log;
    EXPECT_EQ(loaded().WindowWidth, 800);
    const QStringList said = log.warningsAbout(where.userFile);
    if (!*c.reported) {
      EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
      continue;
    }
    // All unreadable lines of one file are gathered into a single warning.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.front().endsWith(QString(": ") + c.reported)) << said.front().toStdString();
  }
}

TEST_F(PreferencesTest, FailedWriteLeavesTheExistingFileAsItWas) {
  const QByteArray before = section("Width=800\nUnrelated=keep me\n");
  write(where.programIni, before);
  TPrefs prefs = loaded();
  // 400 characters push the rewritten file past the 200-byte limit set below, while the old file
  // fits.
  prefs.Root = QString(400, 'x');  // the new file is larger than the limit below

  struct rlimit previous;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Ignoring SIGXFSZ turns an oversized write into a failed call rather than a killed process.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  small.rlim_cur = 200;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Both the limit and the handler are restored right after, so the checks and the rest of the run
  // write normally.
  const bool saved = SavePrefs(prefs, where, stamp());
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved);
  // The old bytes must be intact, so the new content was never written over the existing file.
  EXPECT_EQ(read(where.programIni).toStdString(), before.toStdString());
  EXPECT_EQ(entries(path("program")), QStringList{"Pictorel.ini"}) << "no temporary file left";
}

TEST_F(PreferencesTest, SaveFailsQuietlyWhenTheStoreFolderCannotExist) {
  // A plain file where the maker's folder would go makes the store folder impossible to create.
  write(path("blocker"), "a file, not a folder");
  where.userFile = path("blocker/Velmoran/Pictorel.conf");
  TPrefs prefs;
  prefs.PrefsStore = StoreRegistry;
  EXPECT_FALSE(SavePrefs(prefs, where, stamp()));
  // The blocking file is neither replaced nor changed.
  EXPECT_EQ(read(path("blocker")), "a file, not a folder");
}

TEST_F(PreferencesTest, FailedSaveSaysWhyInTheSystemsWords) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* why;
  };
  // The reasons are the system's error texts for each failing step. A 17 MiB existing file is
  // refused as "File too large".
  const Case cases[] = {
      {"store file is a folder", [&] { QDir().mkpath(where.userFile); }, "Is a directory"},
      {"store folder under a plain file",
       [&] {
         write(path("blocker"), "a file");
         where.userFile = path("blocker/Velmoran/Pictorel.conf");
       },
       "Not a directory"},
      {"store file too large to be one",
       [&] {
         QFile f(where.userFile);
         QDir().mkpath(QFileInfo(where.userFile).absolutePath());
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         ASSERT_TRUE(f.resize(17 * 1024 * 1024));
       },
       "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second case redirects userFile, so the locations are restored after every case.
    const PrefsLocations kept = where;
    c.arrange();
    TPrefs prefs;
    prefs.PrefsStore = StoreRegistry;
    QString why = "untouched";
    EXPECT_FALSE(SavePrefs(prefs, where, stamp(), &why));
    EXPECT_EQ(why, c.why);
    where = kept;
    // Clears the folder or the large file that the first and third cases leave behind.
    QDir(path("config")).removeRecursively();
  }
  // Nothing chosen yet: nothing was meant to be written, so there is no reason to give.
  QString why = "untouched";
  // With StoreNone, why is cleared to empty, not left as it was.
  EXPECT_FALSE(SavePrefs(TPrefs(), where, stamp(), &why));
  EXPECT_EQ(why, QString());
}

TEST_F(PreferencesTest, FileTooLargeToReadIsNeverReplaced) {
  {
    QFile f(where.programIni);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The size alone matters: the file is never filled.
    ASSERT_TRUE(f.resize(17 * 1024 * 1024));  // sparse: costs nothing
  }
  TPrefs prefs = loaded();
  // Such a file still counts as the store, but its content is not read, so the width stays 686.
  EXPECT_EQ(prefs.PrefsStore, StoreProgramIni);
  EXPECT_EQ(prefs.WindowWidth, 686);
  // The save is refused, and the oversized file keeps its size.
  EXPECT_FALSE(SavePrefs(prefs, where, stamp()));
  EXPECT_EQ(QFileInfo(where.programIni).size(), 17 * 1024 * 1024);
}

TEST_F(PreferencesTest, SaveCreatesTheUserFileAndItsFolder) {
  TPrefs prefs = loaded();
  // With no file present the user file is the store, and the save must create its missing folder.
  ASSERT_EQ(prefs.PrefsStore, StoreRegistry);
  ASSERT_TRUE(SavePrefs(prefs, where, stamp()));
  EXPECT_TRUE(QFileInfo(where.userFile).isFile());
  EXPECT_EQ(loaded(), prefs);
}

// index is the option chosen in the options. store and the two flags are what should remain
// afterwards.
struct SelectCase {
  int index;
  uint8_t store;
  bool programLeft, systemLeft;
};

TEST_F(PreferencesTest, ChoosingAStoreDeletesTheIniFilesThatWouldHideIt) {
  // Choosing 0 (user file) deletes both ini files. Choosing 1 deletes only the program ini.
  // Choosing 2 deletes neither. Anything outside 0 to 2 sets StoreNone and deletes nothing.
  const SelectCase cases[] = {
      {0, StoreRegistry, false, false},
      {1, StoreSystemIni, false, true},
      {2, StoreProgramIni, true, true},
      {-1, StoreNone, true, true},  // no item selected: nothing happens
      {3, StoreNone, true, true},
  };
  for (const auto& c : cases) {
    write(where.programIni, section("Width=301\n"));
    write(where.systemIni, section("Width=302\n"));
    write(where.userFile, section("Width=303\n"));
    QFile::setPermissions(where.programIni, QFile::ReadOwner);  // read-only files go all the same
    TPrefs prefs;
    // The user file is never deleted or written at selection time.
    SelectPrefsStore(prefs, c.index, where);
    EXPECT_EQ(prefs.PrefsStore, c.store) << c.index;
    EXPECT_EQ(QFile::exists(where.programIni), c.programLeft) << c.index;
    EXPECT_EQ(QFile::exists(where.systemIni), c.systemLeft) << c.index;
    EXPECT_TRUE(QFile::exists(where.userFile)) << c.index;
    EXPECT_EQ(read(where.userFile), section("Width=303\n")) << "nothing written yet";
  }
}

TEST_F(PreferencesTest, ChosenProgramFolderIniIsCreatedAtTheNextSaveAndWinsFromThen) {
  TPrefs prefs = loaded();
  // Selecting the program ini does not create it. Only the save that follows does, and it outranks
  // the user file from then on.
  SelectPrefsStore(prefs, 2, where);
  EXPECT_FALSE(QFile::exists(where.programIni));
  prefs.WindowWidth = 777;
  ASSERT_TRUE(SavePrefs(prefs, where, stamp()));
  const TPrefs next = loaded();
  EXPECT_EQ(next.PrefsStore, StoreProgramIni);
  EXPECT_EQ(next.WindowWidth, 777);
}

const QString DeleteQuestion =
    "Do you really want to delete all the preferences of Pictorel\r\nfrom your system?";
const QString Erased = "Pictorel has been completely erased from your system.";
const QString NotFound = "The preferences of Pictorel were not found on your system.";

TEST_F(PreferencesTest, DeleteAnsweredNoOrClosedDeletesNothing) {
  for (const bool closed : {false, true}) {
    // Empty sections still make the files exist, so a deletion would show.
    write(where.programIni, section(""));
    write(where.userFile, section(""));
    ScriptedDialogs dialogs;
    // With no scripted answer the dialog counts as closed, which must act like No.
    if (!closed) dialogs.answers = {DialogButton::No};
    DeletePrefs(where, dialogs);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Ask);
    EXPECT_EQ(dialogs.shown[0].text, DeleteQuestion);
    EXPECT_EQ(dialogs.shown[0].buttons,
              (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No}));
    EXPECT_TRUE(QFile::exists(where.programIni));
    EXPECT_TRUE(QFile::exists(where.userFile));
  }
}

TEST_F(PreferencesTest, DeleteRemovesTheUserFileAndTheEmptyMakerFolderThenReportsSuccess) {
  write(where.userFile, section("Width=303\n"));
  ScriptedDialogs dialogs;
  dialogs.answers = {DialogButton::Yes};
  DeletePrefs(where, dialogs);
  EXPECT_FALSE(QFile::exists(where.userFile));
  // The maker folder is removed once it is empty. Its parent config folder stays.
  EXPECT_FALSE(QFileInfo::exists(where.makerFolder()));
  EXPECT_TRUE(QFileInfo(path("config")).isDir()) << "only the maker's folder goes";
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].kind, ScriptedDialogs::Kind::Inform);
  EXPECT_EQ(dialogs.shown[1].text, Erased);
}

TEST_F(PreferencesTest, DeleteRemovesEveryStoreButKeepsAMakerFolderThatHoldsOtherFiles) {
  write(where.programIni, section(""));
  write(where.systemIni, section(""));
  write(where.userFile, section(""));
  write(where.makerFolder() + "/Other.conf", "other program");
  // A read-only system ini is deleted all the same.
  QFile::setPermissions(where.systemIni, QFile::ReadOwner);
  ScriptedDialogs dialogs;
  dialogs.answers = {DialogButton::Yes};
  DeletePrefs(where, dialogs);
  EXPECT_FALSE(QFile::exists(where.programIni));
  EXPECT_FALSE(QFile::exists(where.systemIni));
  EXPECT_FALSE(QFile::exists(where.userFile));
  // A maker folder holding another program's file is kept, and only that file remains.
  EXPECT_EQ(entries(where.makerFolder()), QStringList{"Other.conf"});
  EXPECT_EQ(dialogs.texts(), (QStringList{DeleteQuestion, Erased}));
}

TEST_F(PreferencesTest, DeleteWithNothingStoredWarnsThatNothingWasFound) {
  ScriptedDialogs dialogs;
  dialogs.answers = {DialogButton::Yes};
  DeletePrefs(where, dialogs);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].kind, ScriptedDialogs::Kind::Ask);
  EXPECT_EQ(dialogs.shown[1].text, NotFound);
  // The not-found message is an Ask with a single Ok button, and its Yes answer is consumed by the
  // first question.
  EXPECT_EQ(dialogs.shown[1].buttons, std::vector<DialogButton>{DialogButton::Ok});
  EXPECT_TRUE(dialogs.scriptUsedUp());
}

struct QuitCase {
  bool saveOnQuit;
  std::optional<DialogButton> answer;  // nothing: no question expected
  QuitSaving result;
};

TEST_F(PreferencesTest, ClosingAsksUnlessSaveOnQuitAndMapsTheAnswers) {
  const QString question =
      "Do you want to save the preferences of Pictorel to find them again at next start?\r\n\r\n"
      "If you answer \"All\", then Pictorel will save them automatically when quitting.";
  // SaveOnQuit skips the question and always saves. Yes, No and All map to Save, DontSave and
  // SaveAndSaveOnQuit.
  const QuitCase cases[] = {
      {true, std::nullopt, QuitSaving::Save},
      {false, DialogButton::Yes, QuitSaving::Save},
      {false, DialogButton::No, QuitSaving::DontSave},
      {false, DialogButton::All, QuitSaving::SaveAndSaveOnQuit},
  };
  for (const auto& c : cases) {
    ScriptedDialogs dialogs;
    if (c.answer) dialogs.answers = {*c.answer};
    EXPECT_EQ(QuitPrompt(c.saveOnQuit, dialogs), c.result);
    if (!c.answer) {
      EXPECT_TRUE(dialogs.shown.empty());
      continue;
    }
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, question);
    EXPECT_EQ(dialogs.shown[0].buttons,
              (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::All}));
  }
}

TEST_F(PreferencesTest, AnsweringAllSavesSaveOnQuitSoTheNextCloseDoesNotAsk) {
  TPrefs prefs = loaded();
  ScriptedDialogs dialogs;
  dialogs.answers = {DialogButton::All};
  // QuitPrompt only reports the answer. The caller must set SaveOnQuit itself, as the next line
  // does, before saving.
  ASSERT_EQ(QuitPrompt(prefs.SaveOnQuit, dialogs), QuitSaving::SaveAndSaveOnQuit);
  prefs.SaveOnQuit = true;  // the window ticks its box
  ASSERT_TRUE(SavePrefs(prefs, where, stamp()));
  const QString text = QString::fromUtf8(read(where.userFile));
  EXPECT_TRUE(text.contains("Sauver préférences en quittant=1"));

  const TPrefs next = loaded();
  ScriptedDialogs nextDialogs;
  // Loaded back as true, SaveOnQuit makes the next close save without asking.
  EXPECT_EQ(QuitPrompt(next.SaveOnQuit, nextDialogs), QuitSaving::Save);
  EXPECT_TRUE(nextDialogs.shown.empty());
}

}  // namespace
