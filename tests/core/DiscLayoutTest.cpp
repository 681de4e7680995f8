/*
 * Checks how a disc's folders decide its kind and track list, and how drives are named in
 * captions. MenuDiscKind gives None for a disc with no video layout, while FindDiscTracks, in
 * these cases, falls back to a DVD in VIDEO_TS with no tracks. Wildcards ignore case but must
 * cover the whole name.
 */
#include <gtest/gtest.h>

#include "core/devices/DiscLayout.h"
#include "tests/support/FakeDisc.h"

namespace {

TEST(DiscLayoutTest, KindsAreTestedInTheirOrderAndTracksListedAsTheDiscHoldsThem) {
  // menuKind is what MenuDiscKind must return; the other three fields are FindDiscTracks' expected
  // result.
  struct Case {
    const char* what;
    FakeDisc disc;
    DiscKind menuKind;
    DiscKind sourceKind;
    QString folder;
    QStringList tracks;
  };
  // MPEG2 is tried before MPEGAV, so a disc holding both is an SVCD read from MPEG2. The .DAT case
  // keeps AVSEQ02 before AVSEQ01, so tracks are not sorted. The DVD case skips menu file VTS_01_0
  // and stops at the missing VTS_01_5, leaving out VTS_01_6 and title set 2.
  const Case cases[] = {
      {"SVCD",
       FakeDisc().with("MPEG2", {"AVSEQ01.MPG", "AVSEQ02.MPG"}),
       DiscKind::Svcd,
       DiscKind::Svcd,
       "MPEG2",
       {"AVSEQ01.MPG", "AVSEQ02.MPG"}},
      {"both folders hold tracks: an SVCD",
       FakeDisc().with("MPEGAV", {"AVSEQ01.MPG"}).with("MPEG2", {"AVSEQ01.MPG"}),
       DiscKind::Svcd,
       DiscKind::Svcd,
       "MPEG2",
       {"AVSEQ01.MPG"}},
      // Real VCDs name their tracks .DAT: a disc of them is a VCD, with every one a track.
      {"VCD of .dat tracks",
       FakeDisc().with("MPEGAV", {"AVSEQ02.DAT", "AVSEQ01.DAT"}),
       DiscKind::Vcd,
       DiscKind::Vcd,
       "MPEGAV",
       {"AVSEQ02.DAT", "AVSEQ01.DAT"}},
      {"folder names in any case",
       FakeDisc().with("mpegav", {"avseq01.mpg"}),
       DiscKind::Vcd,
       DiscKind::Vcd,
       "mpegav",
       {"avseq01.mpg"}},
      {"a folder named like a track is no track",
       FakeDisc().with("MPEG2", {"OLD.MPG/"}),
       DiscKind::None,
       DiscKind::Dvd,
       "VIDEO_TS",
       {}},
      {"DVD: first title set up to the first gap, without its menu",
       FakeDisc().with("VIDEO_TS",
                       {"VIDEO_TS.IFO", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB",
                        "VTS_01_3.VOB", "VTS_01_4.VOB", "VTS_01_6.VOB", "VTS_02_1.VOB"}),
       DiscKind::Dvd,
       DiscKind::Dvd,
       "VIDEO_TS",
       {"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB", "VTS_01_4.VOB"}},
      {"DVD holding only its menu",
       FakeDisc().with("VIDEO_TS", {"VTS_01_0.VOB"}),
       DiscKind::Dvd,
       DiscKind::Dvd,
       "VIDEO_TS",
       {}},
      {"data disc",
       FakeDisc().with("DOCS", {"README.TXT"}),
       DiscKind::None,
       DiscKind::Dvd,
       "VIDEO_TS",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MenuDiscKind(c.disc), c.menuKind);
    const DiscTracks found = FindDiscTracks(c.disc);
    EXPECT_EQ(found.kind, c.sourceKind);
    EXPECT_EQ(found.folder, c.folder);
    EXPECT_EQ(found.tracks, c.tracks);
  }
}

TEST(DiscLayoutTest, CaptionAndDescriptionNameTheDriveByItsPath) {
  // Path, label and kind text are joined by three spaces, with the VCD kind written (S)VCD.
  EXPECT_EQ(DiscMenuCaption("/dev/sr0", "HOLIDAY", DiscKind::Vcd), "/dev/sr0   HOLIDAY   (S)VCD");
  // An empty label keeps both separators, leaving six spaces between path and kind.
  EXPECT_EQ(DiscMenuCaption("/img/a.iso", "", DiscKind::Dvd), "/img/a.iso      DVD");
  // TrackCountText supplies the leading " - " and the singular "track" for one.
  EXPECT_EQ(DiscDescription(DiscKind::Svcd, "/dev/sr1", "DISC") + TrackCountText(1),
            "SVCD /dev/sr1: DISC - (1 track)");
  EXPECT_EQ(TrackCountText(2), " - (2 tracks)");
}

TEST(DiscLayoutTest, WildcardsMatchWholeNamesWithoutRegardToCase) {
  EXPECT_TRUE(MatchesWildcard("AVSEQ01.DAT", "*.dat"));
  EXPECT_TRUE(MatchesWildcard("vts_01_1.vob", "VTS_01_?.VOB"));
  // ? stands for exactly one character, so the two digits of 10 fail.
  EXPECT_FALSE(MatchesWildcard("VTS_01_10.VOB", "VTS_01_?.VOB"));
  // A name merely containing .MPG fails, since the pattern must match all of it.
  EXPECT_FALSE(MatchesWildcard("A.MPG.TXT", "*.mpg"));
}

}  // namespace
