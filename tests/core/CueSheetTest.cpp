// CUE sheets checked before they reach the disc library: the sheets authoring tools and rippers
// write pass with their files and tracks; a damaged one is refused with the line that is wrong.
#include <gtest/gtest.h>

#include "core/devices/CueSheet.h"

namespace {

const QByteArray Vcd =
    "FILE \"vcd.bin\" BINARY\r\n"
    "  TRACK 01 MODE2/2352\r\n"
    "    FLAGS DCP\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 MODE2/2352\r\n"
    "    FLAGS DCP\r\n"
    "    INDEX 00 00:04:00\r\n"
    "    INDEX 01 00:06:00\r\n";

TEST(CueSheetTest, WellFormedSheetsGiveTheirFilesAndTracks) {
  struct Case {
    const char* what;
    QByteArray sheet;
    QStringList files;
    int tracks;
  };
  // The ripper sheet shows what must be accepted: an unclosed quote inside a REM line, keywords in
  // lower case, tabs as separators, a last line without a line end, and the largest time,
  // 79:59:74.
  const Case cases[] = {
      {"a VCD as authoring tools write it", Vcd, {"vcd.bin"}, 2},
      {"a ripper's sheet: remarks, titles, gaps, lower case, tabs, no line end",
       "REM GENRE \"Pop\nREM COMMENT x\nCATALOG 0000000000000\nPERFORMER \"A B\"\n"
       "TITLE \"Disc\"\nfile\t\"my disc.bin\"\tbinary\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
       "    PREGAP 00:02:00\n    INDEX 01 00:00:00\n    POSTGAP 00:00:10\n  TRACK 02 AUDIO\n"
       "    ISRC ABCDE1234567\n    INDEX 01 79:59:74",
       {"my disc.bin"},
       2},
      {"unquoted names, one file a track",
       "FILE a.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 "
       "00:00:00\nFILE b.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 "
       "00:00:00\n",
       {"a.bin", "b.bin"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    // On success, the files are listed in sheet order and the tracks are counted across all files.
    const std::optional<CueSheet> parsed = ParseCueSheet(c.sheet, error);
    ASSERT_TRUE(parsed.has_value()) << error.toStdString();
    EXPECT_EQ(parsed->files, c.files);
    EXPECT_EQ(parsed->tracks, c.tracks);
  }
}

TEST(CueSheetTest, DamagedSheetsAreRefusedWithTheirLine) {
  struct Case {
    const char* what;
    QByteArray sheet;
    int line;  // 0: the sheet as a whole
  };
  // QByteArray::replace changes its object in place, so each case works on its own copy of Vcd.
  const auto replaced = [&](const char* from, const char* to) {
    return QByteArray(Vcd).replace(from, to);
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"a FILE without tracks", "FILE \"vcd.bin\" BINARY\r\n", 0},
      {"a FILE without type", replaced(" BINARY", ""), 1},
      {"an unknown file type", replaced("BINARY", "ZIP"), 1},
      {"an empty name", replaced("\"vcd.bin\"", "\"\""), 1},
      {"a quote not closed", replaced("\"vcd.bin\"", "\"vcd.bin"), 1},
      {"a TRACK before any FILE", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", 1},
      {"a track number not the next", replaced("TRACK 02", "TRACK 03"), 5},
      {"a track number of three digits", replaced("TRACK 02", "TRACK 002"), 5},
      {"an unknown mode", replaced("TRACK 01 MODE2/2352", "TRACK 01 MODE3/2352"), 2},
      {"a track without INDEX 01", replaced("INDEX 01 00:00:00", "INDEX 02 00:00:00"), 5},
      {"seconds past 59", replaced("00:04:00", "00:60:00"), 7},
      {"frames past 74", replaced("00:06:00", "00:06:75"), 8},
      {"a time that is no time", replaced("00:06:00", "00:06"), 8},
      {"a negative index", replaced("INDEX 00", "INDEX -1"), 7},
      {"an unknown keyword", Vcd + "TRACKS 03 AUDIO\n", 9},
      {"a control character", replaced("FLAGS DCP\r\n    INDEX 01", "FLAGS D\x01P\r\n    INDEX 01"),
       3},
      {"a FILE whose track is missing before the next FILE",
       "FILE a.bin BINARY\nFILE b.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", 2},
      {"no CUE sheet at all",
       QByteArray("\x7f"
                  "ELF\x02\x01\x01",
                  7),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_FALSE(ParseCueSheet(c.sheet, error).has_value());
    if (c.line > 0) {
      EXPECT_TRUE(error.startsWith(QStringLiteral("line %1:").arg(c.line))) << error.toStdString();
    } else {
      EXPECT_FALSE(error.isEmpty());
    }
  }
}

}  // namespace
