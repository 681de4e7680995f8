/*
 * Tests the settings helpers: quote stripping, %NAME% expansion, forced deletion, a pictures
 * folder found from the desktop's user-dirs file, adding a trailing slash, and an INI document.
 * The INI tests mostly follow parse, then value or setValue, then toBytes, then parse again. They
 * check that untouched lines come back byte for byte and that new lines follow the file's
 * encoding, mark and line break. EnvGuard puts each environment variable back as it was, so no
 * test leaves its settings to the next one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "core/settings/IniFile.h"
#include "core/settings/PSFunctions.h"

namespace {

// Creates parent folders first. The ASSERT returns from this helper only, so a caller carries on
// even when the file could not be opened.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Sets an environment variable for the life of the guard.
class EnvGuard {
 public:
  // Records whether the variable was set, and its old value, before overwriting it. Only the name
  // pointer is kept, so the name must outlive the guard.
  EnvGuard(const char* name, const QByteArray& value)
      : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
    qputenv(name, value);
  }
  // Tells "unset" apart from "set to empty", so a variable that did not exist is removed rather
  // than left empty.
  ~EnvGuard() {
    if (m_wasSet)
      qputenv(m_name, m_old);
    else
      qunsetenv(m_name);
  }

 private:
  const char* m_name;
  bool m_wasSet;
  QByteArray m_old;
};

// Whitespace, including tab, CR and LF, is trimmed before quotes are checked. Only one enclosing
// pair of double quotes goes: a lone quote, an unbalanced quote and the inner pair of "\"\"a\"\""
// all stay.
TEST(UnquoteTest, TrimsAndRemovesOnePairOfEnclosingQuotes) {
  const std::pair<const char*, const char*> cases[] = {
      {"  \"a b\"  ", "a b"},
      {"\"", "\""},
      {"\"\"", ""},
      {"\"a", "\"a"},
      {"a\"", "a\""},
      {"\"\"a\"\"", "\"a\""},
      {" plain ", "plain"},
      {"\t\"/v/x y.avi\"\r\n", "/v/x y.avi"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Unquote(in), QString(out)) << in;
}

// An unset or empty-named reference stays as written, % signs included. A closing % is not reused
// to open the next name, so "%UNSET%PICTOREL_TEST_A%" is left alone. A variable set to empty
// expands to nothing.
TEST(ExpandEnvVarsTest, ReplacesSetVariablesAndKeepsEverythingElseAsWritten) {
  EnvGuard a("PICTOREL_TEST_A", "alpha");
  EnvGuard empty("PICTOREL_TEST_EMPTY", "");
  // This makes sure the name really is unset, whatever the environment holds.
  qunsetenv("PICTOREL_TEST_UNSET");
  const std::pair<const char*, const char*> cases[] = {
      {"%PICTOREL_TEST_A%/x", "alpha/x"},
      {"%PICTOREL_TEST_A%%PICTOREL_TEST_A%", "alphaalpha"},
      {"[%PICTOREL_TEST_EMPTY%]", "[]"},
      {"%PICTOREL_TEST_UNSET%/x", "%PICTOREL_TEST_UNSET%/x"},
      {"%PICTOREL_TEST_UNSET%PICTOREL_TEST_A%", "%PICTOREL_TEST_UNSET%PICTOREL_TEST_A%"},
      {"100%", "100%"},
      {"a%%b", "a%%b"},
      {"%pictorel_test_a%", "%pictorel_test_a%"},  // names are case-sensitive here
      {"no variables", "no variables"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ExpandEnvVars(in), QString(out)) << in;
}

// A 3000-character value comes back in full, not cut short.
TEST(ExpandEnvVarsTest, LongExpansionIsReturnedWhole) {
  const QByteArray longValue(3000, 'v');
  EnvGuard a("PICTOREL_TEST_LONG", longValue);
  EXPECT_EQ(ExpandEnvVars("/%PICTOREL_TEST_LONG%/end"), "/" + QString(longValue) + "/end");
}

// The file is left readable by its owner only. Forced deletion still removes it, then reports
// false once it is gone, for a folder (which it leaves in place), and for an empty path.
TEST(DeleteFileForcedTest, DeletesReadOnlyFilesButNeverFoldersOrMissingFiles) {
  QTemporaryDir dir;
  const QString file = dir.filePath("locked.ini");
  writeFile(file, "x");
  QFile::setPermissions(file, QFile::ReadOwner);
  EXPECT_TRUE(DeleteFileForced(file));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_FALSE(DeleteFileForced(file)) << "already gone";

  const QString folder = dir.filePath("folder");
  QDir().mkpath(folder);
  EXPECT_FALSE(DeleteFileForced(folder));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_FALSE(DeleteFileForced(QString()));
}

struct PicturesCase {
  const char* what;
  const char* userDirs;  // nullptr: no user-dirs.dirs file
  const char* home;
  const char* expected;  // "$H" stands for the home folder
};

// Before every case the user-dirs.dirs file is removed, so no case sees the previous one's file.
// $HOME is replaced only as a whole name, trailing slashes are dropped, and relative,
// commented-out or unterminated values are ignored. "$HOME/" yields home itself. Without a usable
// entry the result falls back to home, or to "/" when home is empty.
TEST(PicturesFolderTest, DesktopPicturesFolderThenHomeThenRoot) {
  QTemporaryDir dir;
  const QString home = dir.filePath("home");
  const QString config = dir.filePath("config");
  const PicturesCase cases[] = {
      {"configured under home", "XDG_PICTURES_DIR=\"$HOME/Images\"\n", "$H", "$H/Images"},
      {"absolute", "# comment\nXDG_PICTURES_DIR=\"/data/pics/\"\n", "$H", "/data/pics"},
      {"escaped quote", "XDG_PICTURES_DIR=\"$HOME/My \\\"best\\\"\"\n", "$H", "$H/My \"best\""},
      {"turned off (home itself)", "XDG_PICTURES_DIR=\"$HOME/\"\n", "$H", "$H"},
      {"relative is invalid", "XDG_PICTURES_DIR=\"Pictures\"\n", "$H", "$H"},
      {"commented out", "#XDG_PICTURES_DIR=\"$HOME/Images\"\n", "$H", "$H"},
      {"other folders only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "$H", "$H"},
      {"no closing quote", "XDG_PICTURES_DIR=\"$HOME/Images\n", "$H", "$H"},
      {"$HOMEX is not $HOME", "XDG_PICTURES_DIR=\"$HOMEX/a\"\n", "$H", "$H"},
      {"no file", nullptr, "$H", "$H"},
      {"no file, no home", nullptr, "", "/"},
  };
  for (const auto& c : cases) {
    QFile::remove(config + "/user-dirs.dirs");
    if (c.userDirs) writeFile(config + "/user-dirs.dirs", c.userDirs);
    const QString homeIn = QString(c.home).replace("$H", home);
    const QString expected = QString(c.expected).replace("$H", home);
    EXPECT_EQ(myPicturesFolderFrom(config, homeIn), expected) << c.what;
  }
  // A fresh account: ~/Pictures is there, the desktop set nothing else.
  ASSERT_TRUE(QDir().mkpath(home + "/Pictures"));
  const PicturesCase fresh[] = {
      {"no file", nullptr, "$H", "$H/Pictures"},
      {"other folders only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "$H", "$H/Pictures"},
      {"turned off (home itself)", "XDG_PICTURES_DIR=\"$HOME/\"\n", "$H", "$H"},
      {"configured elsewhere", "XDG_PICTURES_DIR=\"$HOME/Images\"\n", "$H", "$H/Images"},
  };
  for (const auto& c : fresh) {
    QFile::remove(config + "/user-dirs.dirs");
    if (c.userDirs) writeFile(config + "/user-dirs.dirs", c.userDirs);
    EXPECT_EQ(myPicturesFolderFrom(config, home), QString(c.expected).replace("$H", home))
        << "with ~/Pictures, " << c.what;
  }
  EXPECT_EQ(myPicturesFolderFrom(QString(), home), home + "/Pictures") << "no config folder";
}

// With no arguments, home is read from HOME and the config folder from XDG_CONFIG_HOME. The guards
// restore both afterwards.
TEST(PicturesFolderTest, ProcessLookupReadsHomeAndConfigFromTheEnvironment) {
  QTemporaryDir dir;
  EnvGuard home("HOME", dir.filePath("h").toUtf8());
  EnvGuard config("XDG_CONFIG_HOME", dir.filePath("c").toUtf8());
  writeFile(dir.filePath("c/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(GetMyPicturesFolder(), dir.filePath("h/Bilder"));
  EXPECT_EQ(GetPersonalFolder(), dir.filePath("h"));
}

// A slash is added only when the text neither is empty nor already ends in one.
TEST(FolderTextTest, TrailingSlashIsAddedOnce) {
  EXPECT_EQ(withTrailingSlash("/pics"), "/pics/");
  EXPECT_EQ(withTrailingSlash("/pics/"), "/pics/");
  EXPECT_EQ(withTrailingSlash("/"), "/");
  EXPECT_EQ(withTrailingSlash(""), "");
}

// A backslash path used as a section name. It is written inside brackets just as it is.
const QString Section = QStringLiteral("\\Software\\Velmoran\\Pictorel");

// Every line is decoded on its own, so one file can mix encodings. The leading mark is skipped,
// and section names match regardless of case.
TEST(IniFileTest, EachLineIsUtf8WhenValidElseWindows1252) {
  const IniFile ini = IniFile::parse(
      "\xEF\xBB\xBF[S]\n"
      "a=caf\xC3\xA9\n"        // UTF-8
      "b=caf\xE9 \x80 \x9C\n"  // Windows-1252: é, euro sign, œ
      "c=\xC3\n");             // a lone lead byte is not UTF-8
  EXPECT_EQ(ini.value("S", "a"), QStringLiteral("café"));
  EXPECT_EQ(ini.value("S", "b"), QStringLiteral("café € œ"));
  EXPECT_EQ(ini.value("S", "c"), QStringLiteral("Ã"));
  EXPECT_TRUE(ini.hasSection("s"));
}

// Sections and keys are trimmed and matched regardless of case, and the first duplicate wins. One
// matching pair of single or double quotes is removed and the spaces inside it kept. Lines
// starting with ';' and lines without '=' are skipped. Only the first section of a given name is
// read, and keys before any section cannot be reached, not even with an empty name.
TEST(IniFileTest, LookupFollowsWindowsRules) {
  const IniFile ini = IniFile::parse(
      "orphan=before any section\n"
      "[ S ]\n"
      "  Key  =  spaced value  \n"
      "dup=first\n"
      "dup=second\n"
      "quoted=\"  keep  \"\n"
      "single='x'\n"
      "mixed=\"x'\n"
      "; comment=not a key\n"
      "no equals sign\n"
      "[S]\n"
      "later=second section of the same name is not read\n"
      "[Other]\n"
      "k=other\n");
  EXPECT_EQ(ini.value("s", "KEY"), QStringLiteral("spaced value"));
  EXPECT_EQ(ini.value("S", "dup"), QStringLiteral("first"));
  EXPECT_EQ(ini.value("S", "quoted"), QStringLiteral("  keep  "));
  EXPECT_EQ(ini.value("S", "single"), QStringLiteral("x"));
  EXPECT_EQ(ini.value("S", "mixed"), QStringLiteral("\"x'"));
  EXPECT_EQ(ini.value("S", "comment"), std::nullopt);
  EXPECT_EQ(ini.value("S", "later"), std::nullopt);
  EXPECT_EQ(ini.value("S", "k"), std::nullopt);
  EXPECT_EQ(ini.value("Other", "k"), QStringLiteral("other"));
  EXPECT_EQ(ini.value("", "orphan"), std::nullopt);
}

// Composed and decomposed accents compare equal, but an accent still differs from the bare letter.
TEST(IniFileTest, AccentedKeysMatchWhateverTheirCaseOrComposition) {
  // "é" written as "e" + combining acute accent, as some systems store it.
  const IniFile ini = IniFile::parse("[S]\nUTILISER NOM VIDE\xCC\x81O=0\n");
  EXPECT_EQ(ini.value("S", QStringLiteral("Utiliser nom vidéo")), QStringLiteral("0"));
  EXPECT_EQ(ini.value("S", QStringLiteral("Utiliser nom video")), std::nullopt);
}

// A replacement changes the first match in place and writes the key as the caller spelled it. A
// new key goes after the section's last key, before the blank line. A new section is added at the
// end after a blank line, or with no blank line when the document is empty.
TEST(IniFileTest, SetValueReplacesInPlaceAppendsInItsSectionOrAddsTheSection) {
  IniFile ini = IniFile::parse("[A]\nx=1\n\n[S]\nDup=first\ndup=second\n\n[B]\ny=2\n");
  ini.setValue("s", "DUP", "new");
  ini.setValue("S", "added", "v");
  ini.setValue("C", "z", "3");
  EXPECT_EQ(ini.toBytes(),
            "[A]\nx=1\n\n[S]\nDUP=new\ndup=second\nadded=v\n\n[B]\ny=2\n\n[C]\nz=3\n");

  IniFile empty;
  empty.setValue(Section, "k", "v");
  EXPECT_EQ(empty.toBytes(), "[\\Software\\Velmoran\\Pictorel]\nk=v\n");
}

// setValue has to write each value so that parsing it back, with its trimming and quote removal,
// gives exactly the original.
TEST(IniFileTest, ValuesThatReadersWouldAlterRoundTrip) {
  const QString values[] = {" leading", "trailing ", "\"quoted\"", "'single'",
                            "plain",    "",          "a=b;c",      "Été"};
  IniFile ini;
  int i = 0;
  for (const QString& v : values) ini.setValue("S", "k" + QString::number(i++), v);
  const IniFile back = IniFile::parse(ini.toBytes());
  i = 0;
  for (const QString& v : values)
    EXPECT_EQ(back.value("S", "k" + QString::number(i++)), v) << v.toStdString();
}

// Each CR LF or LF becomes one space, so the value stays on a single line and "Top" never becomes
// a key.
TEST(IniFileTest, LineBreaksInAValueCannotAddKeys) {
  IniFile ini;
  ini.setValue("S", "Racine", "a\r\nTop=99\nb");
  const IniFile back = IniFile::parse(ini.toBytes());
  EXPECT_EQ(back.value("S", "Top"), std::nullopt);
  EXPECT_EQ(back.value("S", "Racine"), QStringLiteral("a Top=99 b"));
}

// Parsing and writing without changes reproduces the input exactly. A missing final line break is
// added before the new line, and the new line ends as each case shows. A second round trip changes
// nothing.
TEST(IniFileTest, OtherLinesComeBackByteForByteAndOursFollowTheFilesLineBreak) {
  struct Case {
    QByteArray read;
    QByteArray written;  // after setting [S] b=2
  };
  const Case cases[] = {
      {"[S]\r\na=1\r\n", "[S]\r\na=1\r\nb=2\r\n"},
      {"[S]\na=1", "[S]\na=1\nb=2\n"},
      // A stray carriage return, Windows-1252 text and a byte-order mark stay as they were.
      {"\xEF\xBB\xBF[T]\nx=a\rb\ny=caf\xE9\r\n[S]\n",
       "\xEF\xBB\xBF[T]\nx=a\rb\ny=caf\xE9\r\n[S]\nb=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read.toStdString());
    EXPECT_EQ(IniFile::parse(c.read).toBytes(), c.read);
    IniFile ini = IniFile::parse(c.read);
    ini.setValue("S", "b", "2");
    EXPECT_EQ(ini.toBytes(), c.written);
    EXPECT_EQ(IniFile::parse(ini.toBytes()).toBytes(), c.written)
        << "a second save changes nothing";
  }
}

struct EncodingCase {
  const char* what;
  QByteArray mark;
  QStringConverter::Encoding encoding;
};

// Our lines go in the file's own encoding, after its own mark: the file stays in one encoding.
TEST(IniFileTest, EachEncodingIsReadAndOurLinesAreWrittenInIt) {
  const EncodingCase cases[] = {
      {"UTF-16, low byte first", "\xFF\xFE", QStringConverter::Utf16LE},
      {"UTF-16, high byte first", "\xFE\xFF", QStringConverter::Utf16BE},
      {"UTF-8 with its mark", "\xEF\xBB\xBF", QStringConverter::Utf8},
      {"UTF-8", "", QStringConverter::Utf8},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Adds the case's mark, then encodes the text in that case's encoding, so old and new lines
    // compare in one encoding.
    const auto encoded = [&c](const QString& text) {
      QStringEncoder encoder(c.encoding);
      return c.mark + QByteArray(encoder(text));
    };
    IniFile ini = IniFile::parse(encoded("[S]\r\na=café\r\n\r\n[T]\r\nx=1\r\n"));
    EXPECT_EQ(ini.value("S", "a"), QStringLiteral("café"));
    ini.setValue("S", "b", "Été €");
    ini.setValue("U", "k", "東京");
    EXPECT_EQ(ini.toBytes(),
              encoded("[S]\r\na=café\r\nb=Été €\r\n\r\n[T]\r\nx=1\r\n\r\n[U]\r\nk=東京\r\n"));
  }
}

// The file ends with one stray byte after an odd-length cut. The new line must be inserted before
// that byte, so the bytes between the 2-byte mark and the last byte still decode as whole UTF-16
// units without error.
TEST(IniFileTest, AUtf16FileCutInsideACharacterKeepsItsLinesInStep) {
  QStringEncoder toUtf16(QStringConverter::Utf16LE);
  const QByteArray cut = "\xFF\xFE" + QByteArray(toUtf16(u"[S]\na=1\n")) + "\x5B";
  IniFile ini = IniFile::parse(cut);
  EXPECT_EQ(ini.toBytes(), cut);
  ini.setValue("S", "b", "2");
  const QByteArray written = ini.toBytes();
  QStringDecoder fromUtf16(QStringConverter::Utf16LE);
  EXPECT_EQ(QString(fromUtf16(written.sliced(2, written.size() - 3))), "[S]\na=1\nb=2\n");
  EXPECT_FALSE(fromUtf16.hasError());
  EXPECT_TRUE(written.endsWith("\x5B")) << "the stray byte stays last";
}

// Loading a file that does not exist gives an empty, readable document. Saving twice replaces the
// file, and a key found regardless of case reads the latest value. The Hidden filter makes sure no
// temporary or backup file is left in the folder.
TEST(IniFileTest, SaveReplacesTheFileAndLoadReadsItBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Pictorel.ini");
  IniFile ini = IniFile::load(path);
  EXPECT_FALSE(ini.unreadable()) << "a missing file is an empty document";
  ini.setValue(Section, "Width", "800");
  ASSERT_TRUE(ini.save(path));
  ini.setValue(Section, "Width", "900");
  ASSERT_TRUE(ini.save(path));
  EXPECT_EQ(IniFile::load(path).value(Section, "width"), QStringLiteral("900"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Pictorel.ini"});
}

}  // namespace
