/*
 * Checks the naming rules for saved pictures. It covers how a root is cut from the video name and
 * the preferences, and how the number or timecode suffix and the image extension complete the next
 * file name. It also covers how the number text is parsed, advanced and resized, and how the
 * bottom bar and the save dialog turn a path into a target or a folder. Each test builds TPrefs or
 * inputs directly and compares what the free functions return, so one table row is one complete
 * naming case.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>

#include "core/settings/Preferences.h"
#include "core/settings/naming.h"

namespace {

// One table row: videoFile and path feed computeRoot, the two flags and rootLength shape the root,
// suffixKind and extension are cast to the preference enums, and number and timecode are the texts
// the suffix is taken from.
struct NameCase {
  const char* what;
  bool videoFile;
  const char* path;
  bool useVideoName, limitLength;
  int rootLength;
  int suffixKind;
  int extension;
  const char* number;
  const char* timecode;
  const char* expected;
};

// Traced for the first row: holiday_2007.avi ends its root at the first dot, giving holiday_2007,
// and the limit of 8 cuts that to holiday_. The suffix adds an underscore and 0000, so the name is
// holiday__0000.bmp. Timecode suffixes turn colons into dots, an empty timecode leaves the
// {timecode} placeholder, and a root length of zero or below empties the root only while the limit
// is on.
TEST(NamingTest, NextNameFromFolderRootAndNumberOrTimecode) {
  const NameCase cases[] = {
      {"video name cut to 8", true, "/v/holiday_2007.avi", true, true, 8, 1, 0, "0000", "",
       "/pics/holiday__0000.bmp"},
      {"limit off", true, "/v/holiday_2007.avi", true, false, 8, 1, 0, "0000", "",
       "/pics/holiday_2007_0000.bmp"},
      {"jpeg", true, "/v/holiday_2007.avi", true, false, 8, 1, 1, "0000", "",
       "/pics/holiday_2007_0000.jpg"},
      {"png", true, "/v/holiday_2007.avi", true, false, 8, 1, 2, "0000", "",
       "/pics/holiday_2007_0000.png"},
      {"png with timecode", true, "/v/holiday_2007.avi", true, false, 8, 0, 2, "0000",
       "0:01:05:12", "/pics/holiday_2007_0.01.05.12.png"},
      {"timecode", true, "/v/holiday_2007.avi", true, false, 8, 0, 0, "0000", "0:01:05:12",
       "/pics/holiday_2007_0.01.05.12.bmp"},
      {"empty source, no position", false, "", true, true, 8, 0, 0, "0000", "",
       "/pics/Pictorel_{timecode}.bmp"},
      {"disc source uses the fixed root", false, "/media/cdrom/mpegav/avseq01.dat", true, true, 8,
       1, 0, "0000", "", "/pics/Pictorel_0000.bmp"},
      {"video names off", true, "/v/holiday_2007.avi", false, true, 8, 1, 0, "0000", "",
       "/pics/Pictorel_0000.bmp"},
      {"name without a dot", true, "/v/clip", true, true, 8, 1, 0, "0000", "", "/pics/_0000.bmp"},
      {"dot in the folder only", true, "/v.d/clip", true, true, 8, 1, 0, "0000", "",
       "/pics/_0000.bmp"},
      {"first dot ends the root", true, "/v/a.b.avi", true, true, 8, 1, 0, "0000", "",
       "/pics/a_0000.bmp"},
      {"hidden file name", true, "/v/.clip.avi", true, true, 8, 1, 0, "0000", "",
       "/pics/_0000.bmp"},
      {"length 0", true, "/v/holiday.avi", true, true, 0, 1, 0, "0000", "", "/pics/_0000.bmp"},
      {"negative length", true, "/v/holiday.avi", true, true, -3, 1, 0, "0000", "",
       "/pics/_0000.bmp"},
      {"negative length, limit off", true, "/v/holiday.avi", true, false, -3, 1, 0, "0000", "",
       "/pics/holiday_0000.bmp"},
      {"number text used as typed", true, "/v/a.avi", true, true, 8, 1, 0, " 41x", "",
       "/pics/a_ 41x.bmp"},
      {"unknown suffix kind gives timecode names", true, "/v/a.avi", true, true, 8, 7, 0, "0000",
       "1:00:00:00", "/pics/a_1.00.00.00.bmp"},
      {"unknown format gives bmp", true, "/v/a.avi", true, true, 8, 1, 5, "0000", "",
       "/pics/a_0000.bmp"},
  };
  // A fresh TPrefs for each row keeps one row's settings out of the next; only the fields the
  // naming reads are set.
  for (const auto& c : cases) {
    TPrefs prefs;
    prefs.PicturesFolder = "/pics/";
    prefs.UseVideoName = c.useVideoName;
    prefs.LimitLength = c.limitLength;
    prefs.RootLength = c.rootLength;
    prefs.NameSuffixKind = NameSuffixChoice(c.suffixKind);
    prefs.ImageExtension = ImageExtensionChoice(c.extension);
    const QString root = computeRoot(rootInputs(prefs, c.videoFile, c.path));
    const NextName next = nextName(nameInputs(prefs, root, c.number, c.timecode));
    EXPECT_EQ(next.NextFileName, QString(c.expected)) << c.what;
  }
}

// The counter comes from the number text with surrounding blanks ignored. Text that is not a
// number, empty text and a value too large for an int all give 0, while a minus sign is kept.
TEST(NamingTest, NumberedNameReadsTheCounterFromTheNumberText) {
  const std::pair<const char*, int> cases[] = {{"0041", 41}, {" 0041 ", 41}, {"abc", 0},
                                               {"", 0},      {"-5", -5},     {"99999999999", 0}};
  for (const auto& [text, counter] : cases) {
    NameInputs in;
    in.numberText = text;
    const NextName next = numberedName(in);
    EXPECT_TRUE(next.numbered);
    EXPECT_EQ(next.PictureCounter, counter) << text;
  }
  NameInputs in;
  in.timecodeText = "0:00:00:01";
  // A timecode name never counts as numbered, so there is no counter to advance after it.
  EXPECT_FALSE(timecodeName(in).numbered);
}

struct DigitsCase {
  int counter, digits;
  const char* expected;
};

// The text is the counter plus one, kept to its last digits places and padded with zeros: 9999 on
// 4 digits wraps to 0000, and 123456 on 3 gives 457. INT_MAX plus one prints as 2147483648 without
// overflowing, zero or negative digits give an empty text, and 25 digits yield only 20 characters.
TEST(NamingTest, NumberAfterAWriteHasExactlyDigitsDigitsAndWrapsAround) {
  const DigitsCase cases[] = {
      {41, 4, "0042"},
      {9998, 4, "9999"},
      {9999, 4, "0000"},
      {0, 6, "000001"},
      {123456, 3, "457"},
      {5, 0, ""},
      {99, 1, "0"},
      {-1, 4, "0000"},
      {INT_MAX, 4, "3648"},
      {INT_MAX, 10, "2147483648"},
      {7, 25, "00000000000000000008"},
      {7, -2, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(numberAfterWrite(c.counter, c.digits), QString(c.expected))
        << c.counter << " on " << c.digits;
}

// Shortening keeps the rightmost digits, lengthening adds zeros on the left, and 0 digits empties
// the text.
TEST(NamingTest, DigitsChangePadsOrCutsTheNumberOnTheLeft) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"0000", 6, "000000"}, {"123456", 3, "456"}, {"0042", 0, ""},
      {"", 4, "0000"},       {"42", 4, "0042"},
  };
  for (const auto& [text, digits, expected] : cases)
    EXPECT_EQ(padNumberText(text, digits), QString(expected)) << text << " on " << digits;
}

// The root is passed ready-made here, so the underscore before the number doubles. fileExists is
// checked on disk at each call, so the same inputs flip from false to true once the file is
// created.
TEST(NamingTest, ExistingNextFileIsReportedForTheBottomBar) {
  QTemporaryDir dir;
  TPrefs prefs;
  prefs.PicturesFolder = dir.path() + "/";
  // After a write of number 0041, the field reads 0042; that name may exist too.
  const QString number = numberAfterWrite(41, 4);
  ASSERT_EQ(number, "0042");
  NextName next = nextName(nameInputs(prefs, "holiday_", number, ""));
  EXPECT_EQ(next.NextFileName, dir.path() + "/holiday__0042.bmp");
  EXPECT_FALSE(next.fileExists);

  QFile f(next.NextFileName);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  next = nextName(nameInputs(prefs, "holiday_", number, ""));
  EXPECT_TRUE(next.fileExists);
  EXPECT_EQ(next.PictureCounter, 42);
}

// An existing file is shown. A missing file in an existing folder opens that folder, which is
// returned with a trailing slash. A missing folder or an empty path gives Nothing.
TEST(NamingTest, ClickOnTheNameShowsTheFileElseOpensAnExistingFolder) {
  QTemporaryDir dir;
  const QString file = dir.filePath("a_0000.bmp");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();

  DestLabTarget t = destLabTarget(file);
  EXPECT_EQ(t.kind, DestLabTarget::ShowFile);
  EXPECT_EQ(t.path, file);

  t = destLabTarget(dir.filePath("a_0001.bmp"));
  EXPECT_EQ(t.kind, DestLabTarget::OpenFolder);
  EXPECT_EQ(t.path, dir.path() + "/");

  EXPECT_EQ(destLabTarget(dir.filePath("missing/a_0001.bmp")).kind, DestLabTarget::Nothing);
  EXPECT_EQ(destLabTarget("").kind, DestLabTarget::Nothing);
}

// Everything after the last slash is dropped and the slash is kept, so a file at the root gives /
// and an empty path stays empty.
TEST(NamingTest, FolderChosenInTheSaveDialogIgnoresTheTypedFileName) {
  EXPECT_EQ(folderOfChosenPath("/a/b/typed name.bmp"), "/a/b/");
  EXPECT_EQ(folderOfChosenPath("/name.bmp"), "/");
  EXPECT_EQ(folderOfChosenPath(""), "");
}

}  // namespace
