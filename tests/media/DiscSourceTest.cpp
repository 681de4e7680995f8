// Disc images read without mounting (BIN/CUE through libcdio, .iso as UDF or ISO 9660) and their
// tracks played through the real pipeline by the disc track element: frame-exact like files.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <climits>

#include "core/devices/DiscListing.h"
#include "core/formats/Bitmap.h"
#include "core/sources/FlagWait.h"
#include "core/sources/ProgramFlags.h"
#include "core/sources/grabCD.h"
#include "media/devices/CdioDrives.h"
#include "media/devices/DiscAccess.h"
#include "media/graph.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/FrameIndex.h"
#include "tests/support/TestMedia.h"

namespace {

QString image(const char* name) { return TestMedia(QStringLiteral("discs/") + name); }

// Each case names an image, the label and data folder expected on it, the non-folder entries that
// folder lists in the order read, and whether its tracks use form 2 sectors (the two CD video
// sheets) or plain data sectors (the DVD image).
TEST(DiscAccessTest, ImagesReadWithTheirLabelsFoldersAndSectorKinds) {
  struct Case {
    const char* image;
    const char* label;
    const char* folder;
    QStringList files;
    bool form2;
  };
  const Case cases[] = {
      {"vcd/vcd.cue", "VCDTEST", "mpegav", {"AVSEQ01.DAT", "AVSEQ02.DAT"}, true},
      {"svcd/svcd.cue", "SVCDTEST", "MPEG2", {"AVSEQ01.MPG"}, true},
      // Sheets whose BIN is not named like them: "VIDEOCD.BIN", "svcd image.bin", and "Disc.Bin"
      // for a file called DISC.BIN.
      {"cuecase/videocd.cue",
       "VCD3PAL",
       "MPEGAV",
       {"AVSEQ01.DAT", "AVSEQ02.DAT", "AVSEQ03.DAT"},
       true},
      {"cuename/My SVCD.cue", "SVCDTEST", "MPEG2", {"AVSEQ01.MPG"}, true},
      {"cuefold/disc.cue",
       "VCD3PAL",
       "MPEGAV",
       {"AVSEQ01.DAT", "AVSEQ02.DAT", "AVSEQ03.DAT"},
       true},
      {"dvd/dvd.iso",
       "DVDTEST",
       "video_ts",
       {"VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB", "VTS_02_1.VOB"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    // A null result is how Open reports an image it cannot read, as the last two checks of this
    // test show.
    const auto disc = DiscAccess::Open(image(c.image));
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->VolumeLabel(), c.label);
    QStringList files;
    for (const DiscEntry& entry : disc->ReadFolder(c.folder))
      if (!entry.isFolder) files << entry.name;
    EXPECT_EQ(files, c.files);
    // The name is lowered so the following lookup also shows that FindFile ignores case; adding
    // ";1" must then make the lookup fail.
    const auto extent = disc->FindFile(c.folder, c.files.last().toLower() + ";1");
    EXPECT_FALSE(extent.has_value()) << "a version suffix is not part of the name asked";
    const auto track = disc->FindFile(c.folder, c.files.last().toLower());
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(track->form2, c.form2);
    EXPECT_GT(track->sectors, 0u);
    // A program stream's first pack header, after the empty sectors a VCD track starts with.
    const uint32_t count = std::min<uint32_t>(track->sectors, 40);
    // The buffer is sized with the sector kind's own byte count, so form 2 tracks need a larger
    // buffer for the same number of sectors.
    QByteArray data(int(count * (track->form2 ? Form2SectorBytes : DataSectorBytes)), '\0');
    ASSERT_TRUE(disc->ReadSectors(track->lsn, count, track->form2,
                                  reinterpret_cast<uint8_t*>(data.data())));
    const qsizetype pack = data.indexOf(QByteArray("\x00\x00\x01\xBA", 4));
    ASSERT_GE(pack, 0);
    // Counting zero bytes before the pack and comparing with its offset proves that every byte
    // before it is zero.
    EXPECT_EQ(data.left(pack).count('\0'), pack) << "only padding before it";
  }
  EXPECT_EQ(DiscAccess::Open(TestMedia("frames25.avi")), nullptr) << "not a disc";
  EXPECT_EQ(DiscAccess::Open(image("missing.cue")), nullptr);
}

TEST(DiscAccessTest, DvdImagesReadTheirUdfFileSystemWithOrWithoutIso9660) {
  for (const char* name : {"udfonly/udfonly.iso", "dvdtitles/dvdtitles.iso"}) {
    SCOPED_TRACE(name);
    const auto disc = DiscAccess::Open(image(name));
    ASSERT_NE(disc, nullptr);
    // The label is the image's folder name in capitals: "udfonly/udfonly.iso" gives "UDFONLY", and
    // "dvdtitles/dvdtitles.iso" gives "DVDTITLES".
    EXPECT_EQ(disc->VolumeLabel(), QString(name).section('/', 0, 0).toUpper());
    QStringList files;
    for (const DiscEntry& entry : disc->ReadFolder("video_ts")) files << entry.name;
    // Sorted because the order in which these images list their entries is not what is being
    // checked here.
    files.sort();
    EXPECT_EQ(files, (QStringList{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_0.BUP", "VTS_01_0.IFO",
                                  "VTS_01_1.VOB"}));
    // The folder is asked in mixed case and the file in lower case, while the listing holds upper
    // case names.
    const auto vob = disc->FindFile("Video_TS", "vts_01_1.vob");
    ASSERT_TRUE(vob.has_value());
    EXPECT_EQ(vob->sectors, 2166784u / DataSectorBytes);
    QByteArray first(int(DataSectorBytes), '\0');
    ASSERT_TRUE(disc->ReadSectors(vob->lsn, 1, false, reinterpret_cast<uint8_t*>(first.data())));
    EXPECT_TRUE(first.startsWith(QByteArray("\x00\x00\x01\xBA", 4)));
    // The volume opened the way the disc source opens it is classed as a DVD for both images.
    EXPECT_EQ(MenuDiscKind(*OpenDiscVolume(image(name))), DiscKind::Dvd);
  }
}

TEST(DiscAccessTest, DamagedImagesGiveNoFolderAndNoCrash) {
  struct Case {
    const char* image;
    const char* label;  // null: the image does not open
    QStringList root;   // the root's entries as read
    const char* folder;
  };
  // A label with an empty root means the volume header reads but its directories do not; badnames
  // lists its folder but yields nothing inside it.
  const Case cases[] = {
      {"damaged/noise.cue", "VCDTEST", {}, "MPEGAV"},
      {"damaged/hugeroot.cue", "VCDTEST", {}, "MPEGAV"},
      {"damaged/badnames.iso", "DVDTEST", {"VIDEO_TS"}, "VIDEO_TS"},
      {"damaged/nobin.cue", nullptr, {}, ""},
      {"damaged/garbage.cue", nullptr, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const auto disc = DiscAccess::Open(image(c.image));
    // Images that cannot be opened at all end here, so the later checks only run on volumes that
    // did open.
    if (!c.label) {
      EXPECT_EQ(disc, nullptr);
      continue;
    }
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->VolumeLabel(), c.label);
    QStringList root;
    for (const DiscEntry& entry : disc->ReadFolder("")) root << entry.name;
    EXPECT_EQ(root, c.root);
    EXPECT_TRUE(disc->ReadFolder(c.folder).empty());
    EXPECT_FALSE(disc->FindFile(c.folder, "AVSEQ01.DAT").has_value());
  }
}

TEST(DiscAccessTest, ListingLeavesDamagedImagesOut) {
  // Each image in the given folders is counted as a drive, damaged or not; only the listing, which
  // reads each volume, leaves the damaged ones out.
  CdioDrives drives({image("damaged"), image("vcd")}, false);
  EXPECT_EQ(drives.DriveNames().size(), 6);
  DiscListing listing(drives);
  // The listing works while the test waits, so it is polled until done, for up to 30 s.
  ASSERT_TRUE(WaitUntil([&] { return listing.Done(); }, 30000));
  const std::vector<ListedDisc> found = listing.Take();
  ASSERT_EQ(found.size(), 1u);
  // The caption joins the path, the volume label and the disc kind, separated by three spaces.
  EXPECT_EQ(found[0].caption, image("vcd/vcd.cue") + "   VCDTEST   (S)VCD");
}

TEST(DiscAccessTest, DrivesListImagesOfTheFoldersInNameOrder) {
  // The folders with no disc image, or that do not exist, add no names at all.
  CdioDrives drives({image("vcd"), image("dvd"), image("empty"), image("nowhere")}, false);
  EXPECT_EQ(drives.DriveNames(), (QStringList{image("vcd/vcd.cue"), image("dvd/dvd.iso")}));
  EXPECT_NE(drives.Open(image("vcd/vcd.cue")), nullptr);
}

class DiscSourceTest : public ::testing::Test {
 protected:
  // A single Tdm is shared by every test of the suite and lives from the first test to the last.
  static void SetUpTestSuite() { dm = new Tdm; }
  static void TearDownTestSuite() {
    delete dm;
    dm = nullptr;
  }

  uint8_t load(const char* name) {
    // The old source is destroyed before the new one is made, so only one of them ever uses the
    // shared Tdm at a time.
    source.reset();
    position = TGrabCDPosition();  // the previous source's position goes with it
    source = std::make_unique<TgrabCD>(image(name), OpenDiscVolume(image(name)), 0, *dm);
    // The code Render gives is returned for the test to check, and a failed render still leaves
    // the source's Description readable.
    const uint8_t code = source->Render(nullptr);
    source->GetPosition(position);  // as the window's refresh does: the position knows its source
    return code;
  }
  // Goes to `text` with a wait and reads back the frame grabbed.
  int grabAt(const QString& text) {
    position.SetText(text);
    source->SetPosition(position, true);
    Bitmap picture;
    source->GrabFrame(picture, &position);
    return ReadFrameIndex(picture);
  }
  // Runs a step or a jump (`move` of the source), waits for its frame and reads it back; NoFrame
  // when none came.
  static constexpr int NoFrame = INT_MIN;
  int moveAndRead(void (TgrabCD::*move)()) {
    // The move runs through a pointer to a TgrabCD member, so a single helper serves steps
    // forwards and backwards and the end command.
    if (!MoveAndWaitForFrame(*dm, [&] { (source.get()->*move)(); }, 10000)) return NoFrame;
    Bitmap picture;
    source->GrabFrame(picture, &position);
    return ReadFrameIndex(picture);
  }

  static Tdm* dm;
  TGrabCDPosition position;
  std::unique_ptr<TgrabCD> source;
};

Tdm* DiscSourceTest::dm = nullptr;

TEST_F(DiscSourceTest, TypedTimecodeChangesTrackAndLandsOnItsFrame) {
  struct Case {
    const char* image;
    const char* description;
    const char* text;
    int32_t track;
    int frame;
  };
  // The expected frame is seconds times 25 plus the frame field: 0:00:02:13 gives 50 + 13 = 63,
  // and 0:00:01:07 gives 32.
  const Case cases[] = {
      {"vcd/vcd.cue", "(S)VCD %1: VCDTEST - (2 tracks)", "0:00:02:13 (Track 02)", 2, 63},
      {"svcd/svcd.cue", "SVCD %1: SVCDTEST - (1 track)", "0:00:01:07 (Track 01)", 1, 32},
      {"dvd/dvd.iso", "DVD %1: DVDTEST - (3 tracks)", "0:00:00:20 (Track 03)", 3, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    ASSERT_EQ(load(c.image), RenderOk);
    EXPECT_EQ(source->Description, QString(c.description).arg(image(c.image)));
    EXPECT_EQ(grabAt(c.text), c.frame);
    // Typing a timecode with another track's name switches Track as well as landing on the frame.
    EXPECT_EQ(source->Track, c.track);
    source->GetPosition(position);
    EXPECT_EQ(position.GetText(), c.text);
    // Back and forth inside the track, by frames and by a seek.
    ASSERT_TRUE(MoveAndWaitForFrame(*dm, [&] { source->ReculeLow(); }, 10000));
    Bitmap picture;
    source->GrabFrame(picture);
    // A step back from the typed frame shows the frame before it, for example 63 becomes 62.
    EXPECT_EQ(ReadFrameIndex(picture), c.frame - 1);
    EXPECT_EQ(grabAt(QString("0:00:00:05 (Track %1)").arg(c.track)), 5);
  }
}

TEST_F(DiscSourceTest, TitleSetWhoseTimestampsRestartIsOneTimeline) {
  // Three titles in one VOB, each counting from about 0.53 s again, their frames painted with one
  // count across them: PAL (50, 60 and 75 frames, also on a UDF-only image) and NTSC (60, 72 and
  // 90 frames).
  struct Case {
    const char* image;
    double seconds;
    int lastFrame;
    const char* lastOfFirst;    // the last frame of title 1, and the first of title 2
    const char* firstOfSecond;  // are at these timecodes
    int secondStarts;
    const char* firstOfThird;  // and the first of title 3 here
    int thirdStarts;
  };
  // The frame numbers run on across titles even though the titles' timestamps restart. For PAL,
  // 0:00:01:24 is frame 49, the last one before title 2 starts at 50, and 0:00:04:10 is frame 110.
  // For NTSC, 0:00:01:29 is frame 59 before 60, and 0:00:04:12 is frame 132. Its duration of 222 ×
  // 1.001 / 30 is about 7.41 s, which puts the last frame at 221.
  const Case cases[] = {
      {"dvdtitles/dvdtitles.iso", 7.4, 184, "0:00:01:24", "0:00:02:00", 50, "0:00:04:10", 110},
      {"udfonly/udfonly.iso", 7.4, 184, "0:00:01:24", "0:00:02:00", 50, "0:00:04:10", 110},
      {"dvdntsc/dvdntsc.iso", 222 * 1.001 / 30, 221, "0:00:01:29", "0:00:02:00", 60, "0:00:04:12",
       132},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    ASSERT_EQ(load(c.image), RenderOk);
    EXPECT_EQ(source->Tracks, QStringList{"VTS_01_1.VOB"});
    EXPECT_NEAR(double(source->Duration) / UnitsPerSecond, c.seconds, 0.05);
    EXPECT_EQ(grabAt(c.lastOfFirst), c.secondStarts - 1);
    EXPECT_EQ(grabAt(c.firstOfSecond), c.secondStarts);
    EXPECT_EQ(grabAt(c.firstOfThird), c.thirdStarts);
    EXPECT_EQ(grabAt("0:00:00:00"), 0);
    EXPECT_EQ(grabAt(c.lastOfFirst), c.secondStarts - 1);
    // From title 1's last frame, two steps forward must give the first two frames of title 2, not
    // a jump back to title 1's start.
    for (const int ahead : {0, 1})
      EXPECT_EQ(moveAndRead(&TgrabCD::AvanceLow), c.secondStarts + ahead);
    // Back across each title's start, frame by frame.
    for (const auto& [from, to] : {std::pair{c.firstOfSecond, c.secondStarts - 1},
                                   std::pair{c.firstOfThird, c.thirdStarts - 1}}) {
      ASSERT_EQ(grabAt(from), to + 1);
      QElapsedTimer stepping;
      stepping.start();
      EXPECT_EQ(moveAndRead(&TgrabCD::ReculeLow), to);
      // A step back that took two seconds or more would mean the frame came only after a wait, not
      // at once.
      EXPECT_LT(stepping.elapsed(), 2000) << "no seek lost at the title's edge";
    }
    EXPECT_EQ(moveAndRead(&TgrabCD::AvanceEnd), c.lastFrame);
  }
}

TEST_F(DiscSourceTest, VobSetCutInsideAFrameGroupKeepsEveryFrameOfBothFiles) {
  // 150 frames cut into two files at a sector inside the group of frames 60 to 74.
  ASSERT_EQ(load("dvdsplit/dvdsplit.iso"), RenderOk);
  EXPECT_EQ(source->Tracks, (QStringList{"VTS_01_1.VOB", "VTS_01_2.VOB"}));
  const struct {
    int32_t track;
    int first, last;
  } tracks[] = {{1, 0, 74}, {2, 75, 149}};
  for (const auto& track : tracks) {
    SCOPED_TRACE(track.track);
    EXPECT_EQ(grabAt(QString("0:00:00:00 (Track %1)").arg(track.track)), track.first);
    EXPECT_EQ(moveAndRead(&TgrabCD::AvanceEnd), track.last);
    EXPECT_EQ(moveAndRead(&TgrabCD::ReculeLow), track.last - 1);
  }
}

TEST_F(DiscSourceTest, UnreadableSectorsInsideATrackAreSkippedAndTheRestPlays) {
  // Ten sectors of the second track (60 frames) of a PAL VCD, two fifths in, do not read.
  const QString name = image("vcd3pal/vcd3pal.cue");
  const auto disc = DiscAccess::Open(name);
  ASSERT_NE(disc, nullptr);
  const auto track = disc->FindFile("MPEGAV", "AVSEQ02.DAT");
  ASSERT_TRUE(track.has_value());
  // The scratch starts two fifths into the track, so for a track of 100 sectors it starts at lsn +
  // 40.
  DiscAccess::SimulateUnreadableSectors(name, track->lsn + track->sectors * 2 / 5, 10);
  ASSERT_EQ(load("vcd3pal/vcd3pal.cue"), RenderOk);
  EXPECT_EQ(grabAt("0:00:00:10 (Track 02)"), 10);
  // Across the scratch, frame by frame: every step arrives.
  for (int step = 0; step < 30; ++step)
    ASSERT_NE(moveAndRead(&TgrabCD::AvanceLow), NoFrame) << "step " << step;
  // At 25 fps, two seconds is frame 50, and the end command below gives frame 59, the last of the
  // track's 60 frames.
  EXPECT_EQ(grabAt("0:00:02:00 (Track 02)"), 50) << "after the scratch, exact again";
  EXPECT_EQ(moveAndRead(&TgrabCD::AvanceEnd), 59);
  // Called again with a zero count at the end, leaving no simulated scratch for later loads of
  // this image.
  DiscAccess::SimulateUnreadableSectors(name, 0, 0);
}

TEST_F(DiscSourceTest, NextAndPreviousWalkTheTracksFromTheirStart) {
  ASSERT_EQ(load("dvd/dvd.iso"), RenderOk);
  EXPECT_EQ(source->Tracks, (QStringList{"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB"}));
  // The walk starts on track 1. A step forward from track 3 and a step back from track 1 both stay
  // where they are, which is why 3 and 1 each appear twice.
  const int32_t walk[] = {2, 3, 3, 2, 1, 1};
  const bool forward[] = {true, true, true, false, false, false};
  for (size_t i = 0; i < std::size(walk); ++i) {
    // Each move starts one second into the current track, so landing on frame 0 proves the move
    // goes to a track's start rather than keeping the time.
    grabAt(QString("0:00:01:00 (Track %1)").arg(source->Track));
    forward[i] ? source->AvanceTrack() : source->ReculeTrack();
    EXPECT_EQ(source->Track, walk[i]) << "step " << i;
    source->GetPosition(position);
    EXPECT_EQ(position.Time, 0);
    Bitmap picture;
    source->GrabFrame(picture);
    EXPECT_EQ(ReadFrameIndex(picture), 0) << "step " << i;
  }
}

TEST_F(DiscSourceTest, UnreadableTrackFailsAsMediaNotFoundWithoutHanging) {
  EXPECT_EQ(load("broken/broken.iso"), RenderMediaFailed);
  // Even when its render fails, the description still counts the disc's tracks, taken here as the
  // text after the last " - ".
  EXPECT_EQ(source->Description.section(" - ", -1), "(3 tracks)");
}

TEST_F(DiscSourceTest, EndOfEachTrackShowsItsLastFrame) {
  struct Case {
    const char* image;
    int32_t track;
    int lastFrame;
  };
  // The last frame differs per track: 74 and 99 for the VCD's two tracks, and 49 for each DVD
  // track.
  const Case cases[] = {{"vcd/vcd.cue", 1, 74}, {"vcd/vcd.cue", 2, 99}, {"svcd/svcd.cue", 1, 74},
                        {"dvd/dvd.iso", 1, 49}, {"dvd/dvd.iso", 2, 49}, {"dvd/dvd.iso", 3, 49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.image << " track " << c.track);
    ASSERT_EQ(load(c.image), RenderOk);
    grabAt(QString("0:00:00:00 (Track %1)").arg(c.track));
    // The result of the wait is not checked here; the frame read back is what the test judges.
    MoveAndWaitForFrame(*dm, [&] { source->AvanceEnd(); }, 10000);
    Bitmap picture;
    source->GrabFrame(picture);
    EXPECT_EQ(ReadFrameIndex(picture), c.lastFrame);
  }
}

}  // namespace
