/*
 * Tests the disc source over a fake disc volume and the fake graph. Construction reads the volume
 * into a description and a first track path, and rendering plays that track's file. Track changes,
 * seeks and steps then move the graph. TGrabCDPosition is tested on its own for its timecode text
 * with a track suffix, and against a rendered source for NTSC frame counting. Each test builds its
 * own FakeGraphModule, whose graph records the rendered path, position, play state and render
 * count that the expectations read.
 */
#include <gtest/gtest.h>

#include "core/sources/ProgramFlags.h"
#include "core/sources/grabCD.h"
#include "tests/support/FakeDisc.h"
#include "tests/support/FakeGraph.h"

namespace {

constexpr int64_t Second = UnitsPerSecond;

// Three track files under MPEGAV make the volume read as an (S)VCD of three tracks, as the
// construction test checks.
std::unique_ptr<DiscVolume> threeTrackVcd() {
  auto disc = std::make_unique<FakeDisc>("/dev/sr0", "HOLIDAY");
  disc->with("MPEGAV", {"AVSEQ01.DAT", "AVSEQ02.DAT", "AVSEQ03.DAT"});
  return disc;
}

// A VCD of three tracks of 60 s over the fake graph, rendered on track 1.
struct LoadedDisc {
  LoadedDisc() {
    dm.graph.duration = 60 * Second;
    source = std::make_unique<TgrabCD>("/dev/sr0", threeTrackVcd(), 5000, dm);
    EXPECT_EQ(source->Render(nullptr), RenderOk);
  }
  // Only the file name of the rendered path is compared, so the tests see which track file is
  // playing.
  QString playing() const { return dm.graph.renderedPath.section('/', -1); }
  FakeGraphModule dm;
  std::unique_ptr<TgrabCD> source;
};

TEST(GrabCDTest, ConstructionDescribesTheDiscAndStartsOnTrackOne) {
  FakeGraphModule dm;
  TgrabCD disc("/dev/sr0", threeTrackVcd(), 5000, dm);
  EXPECT_EQ(disc.Description, "(S)VCD /dev/sr0: HOLIDAY - (3 tracks)");
  EXPECT_EQ(disc.Kind(), SourceKind::Disc);
  EXPECT_EQ(disc.Track, 1);
  EXPECT_EQ(disc.TrackPath, "/dev/sr0/MPEGAV/AVSEQ01.DAT");
  EXPECT_EQ(disc.Volume, 0);
}

TEST(GrabCDTest, NoTrackOrNoDiscFailsTheRenderAsMediaNotFound) {
  FakeGraphModule dm;
  auto empty = std::make_unique<FakeDisc>("/dev/sr0", "DATA");
  empty->with("DOCS", {"A.TXT"});
  TgrabCD noTrack("/dev/sr0", std::move(empty), 0, dm);
  // Without an MPEGAV folder the volume is described as a DVD with no track and Track stays 0, so
  // rendering fails. A null volume fails the same way, and neither render reaches the graph.
  EXPECT_EQ(noTrack.Description, "DVD /dev/sr0: DATA - (0 track)");
  EXPECT_EQ(noTrack.Track, 0);
  EXPECT_EQ(noTrack.Render(nullptr), RenderMediaFailed);
  TgrabCD unreadable("/dev/sr1", nullptr, 0, dm);
  EXPECT_EQ(unreadable.Render(nullptr), RenderMediaFailed);
  EXPECT_TRUE(dm.graph.renderedPath.isEmpty());
}

TEST(GrabCDTest, PositionTextNamesTheTrack) {
  TGrabCDPosition p;
  // The half second shows as frame 12, so frames are counted down rather than rounded, as Second -
  // 100 showing frame 24 confirms.
  p.Time = 65 * Second + 5 * Second / 10;
  p.Track = 2;
  EXPECT_EQ(p.GetText(), "0:01:05:12 (Track 02)");
  p.Time = Second - 100;  // just short of a second: no rounding on discs
  EXPECT_EQ(p.GetText(), "0:00:00:24 (Track 02)");
}

TEST(GrabCDTest, TypedTextReadsTimeAndTrack) {
  struct Case {
    const char* text;
    int64_t time;
    int32_t track;
  };
  // Frames are 400,000 units each here. The track part matches in either letter case and with or
  // without a space, and text that fails to parse leaves Time at 0 and keeps the held track.
  const Case cases[] = {
      {"0:00:02:13 (Track 02)", 2 * Second + 13 * 400'000, 2},
      {"0:01:05:12 (Track 02)", 65 * Second + 12 * 400'000, 2},
      {"0:00:10:00 (track 3)", 10 * Second, 3},
      {"0:00:10:12(Track 03)", 10 * Second + 12 * 400'000, 3},
      // Without the track part the frames count, and the track stays the one held (7 here).
      {"0:00:10:12", 10 * Second + 12 * 400'000, 7},
      {"nonsense", 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TGrabCDPosition p;
    p.Track = 7;
    p.SetText(c.text);
    EXPECT_EQ(p.Time, c.time);
    EXPECT_EQ(p.Track, c.track);
  }
}

TEST(GrabCDTest, NtscTrackTimecodesNameTheFrameTheyCount) {
  FakeGraphModule dm;
  dm.graph.duration = 60 * Second;
  dm.graph.rate = {30000, 1001};
  TgrabCD source("/dev/sr0", threeTrackVcd(), 0, dm);
  ASSERT_EQ(source.Render(nullptr), RenderOk);
  TGrabCDPosition p;
  p.Grab = &source;
  for (const char* text :
       {"0:00:01:13 (Track 01)", "0:00:01:29 (Track 02)", "0:00:59:00 (Track 03)"}) {
    SCOPED_TRACE(text);
    p.SetText(text);
    EXPECT_EQ(p.GetText(), text) << "the time typed reads back as the frame typed";
  }
  p.SetText("0:00:01:13 (Track 01)");
  // At 30000/1001 the typed 1 s and 13 frames is frame 30 + 13 = 43 from the file offset. The
  // stored time must land on that frame and not on one either side.
  EXPECT_EQ(FrameAtTime(p.Time, source.Rate, FileTimecodeOffset), 43);
}

TEST(GrabCDTest, SetPositionChangesTrackOnlyWhenAskedAndClampsTheNumber) {
  LoadedDisc d;
  EXPECT_EQ(d.playing(), "AVSEQ01.DAT");
  // The graph's clear count stands for renders: a track change must raise it, and a seek on the
  // same track must not.
  const int renders = d.dm.graph.clears;

  TGrabCDPosition p;
  p.SetText("0:00:10:00 (Track 03)");
  d.source->SetPosition(p, true);
  EXPECT_EQ(d.source->Track, 3);
  EXPECT_EQ(d.playing(), "AVSEQ03.DAT");
  EXPECT_EQ(d.dm.graph.position, 10 * Second);
  EXPECT_GT(d.dm.graph.clears, renders);

  const int rendersOnTrack3 = d.dm.graph.clears;
  p.SetText("0:00:20:00 (Track 03)");
  d.source->SetPosition(p, false);
  EXPECT_EQ(d.dm.graph.clears, rendersOnTrack3) << "same track: a seek, no new render";
  EXPECT_EQ(d.dm.graph.position, 20 * Second);

  // Track numbers outside 1..3 are clamped: 9 goes to the last track, and 0 and -2 go to the
  // first.
  for (const auto& [track, expected] : {std::pair{9, 3}, std::pair{0, 1}, std::pair{-2, 1}}) {
    p.Track = track;
    d.source->SetPosition(p, true);
    EXPECT_EQ(d.source->Track, expected) << "asked " << track;
  }
}

TEST(GrabCDTest, TrackChangesKeepThePlayStateAndRestartAtTheEnds) {
  LoadedDisc d;
  // Moving a second in first makes the restart at position 0 visible after the track change.
  d.source->AvanceMedium();
  d.source->AvanceTrack();
  EXPECT_EQ(d.source->Track, 2);
  EXPECT_EQ(d.dm.graph.position, 0);
  EXPECT_EQ(d.dm.graph.state, GraphState::Paused);

  d.source->Play();
  d.source->AvanceTrack();
  EXPECT_EQ(d.source->Track, 3);
  EXPECT_EQ(d.dm.graph.state, GraphState::Running) << "a playing disc plays on";

  d.source->Pause();
  d.source->AvanceMedium();
  d.source->AvanceTrack();  // the last track restarts
  EXPECT_EQ(d.source->Track, 3);
  EXPECT_EQ(d.dm.graph.position, 0);

  d.source->ReculeTrack();
  d.source->ReculeTrack();
  d.source->AvanceMedium();
  d.source->ReculeTrack();  // the first track restarts
  EXPECT_EQ(d.source->Track, 1);
  EXPECT_EQ(d.dm.graph.position, 0);
  EXPECT_EQ(d.playing(), "AVSEQ01.DAT");
}

TEST(GrabCDTest, DurationAndPositionCarryTheTrack) {
  LoadedDisc d;
  d.source->AvanceTrack();
  d.source->AvanceMedium();
  TGrabCDPosition p;
  d.source->GetPosition(p);
  EXPECT_EQ(p.Time, Second);
  EXPECT_EQ(p.Track, 2);
  EXPECT_EQ(p.Duration, 60 * Second);
  // Progress is in millionths of the duration: 1 s of 60 s gives 1,000,000 / 60 = 16,666.
  EXPECT_EQ(p.GetProgress(), 1'000'000 / 60);
  d.source->GetDuration(p);
  EXPECT_EQ(p.GetText(), "0:01:00:00 (Track 02)");
  d.source->AvanceHigh();
  d.source->AvanceHigh();
  EXPECT_EQ(d.dm.graph.position, 60 * Second) << "steps stop at the track's end";
}

}  // namespace
