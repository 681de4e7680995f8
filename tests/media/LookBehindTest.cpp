// The frames before the one shown are decoded while the video stands still, on a pipeline of
// their own: once they are kept, every step back shows exactly the frame its position names, in
// every container and at every rate, at both ends of a clip and upside down; a command given
// meanwhile cancels the work and its frames are never kept for another frame; a decoder whose
// frame differs from the one shown gives nothing; its streaming threads run in the idle class
// without marking the framework's shared threads; the kept frames stay within their bound around
// the frame shown.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <functional>
#include <vector>

#include "core/formats/Bitmap.h"
#include "core/sources/FlagWait.h"
#include "media/BackStepCache.h"
#include "media/GstRef.h"
#include "media/GstRuntime.h"
#include "media/IdleTaskPool.h"
#include "media/LookBehindDecoder.h"
#include "tests/media/PlaybackHelpers.h"
#include "tests/support/FrameIndex.h"
#include "tests/support/FrameWaits.h"

namespace {

constexpr int LookBehindWaitMs = 30000;

struct AheadClip {
  const char* name;
  int frames;
};

template <class Base>
class LookBehindFixture : public playback::FileSourceFixture<Base> {
 protected:
  using playback::FileSourceFixture<Base>::source;
  using playback::FileSourceFixture<Base>::position;
  using playback::FileSourceFixture<Base>::dm;

  static void SetUpTestSuite() {
    playback::FileSourceFixture<Base>::SetUpTestSuite();
    // The machine running the suite is busy: idle threads could wait for minutes.
    graph().SetLookBehindAtIdlePriority(false);
  }
  static GstMediaGraph& graph() { return dynamic_cast<GstMediaGraph&>(dm->fg()); }

  // The frame the position names, as the last grab left it.
  int64_t positionFrame() const {
    return (position->Time + source->FrameDuration / 2) / source->FrameDuration;
  }
  // The index painted on the frame grabbed; the grab brings the position up to date.
  int grabbedIndex(bool flipped = false) {
    Bitmap picture;
    source->GrabFrame(picture, position.get());
    return flipped ? ReadFlippedFrameIndex(picture) : ReadFrameIndex(picture);
  }
  void seekTo(int64_t frame) {
    position->Time = (frame * UnitsPerSecond * source->Rate.den + source->Rate.num - 1) /
                     source->Rate.num;
    source->SetPosition(*position, true);
  }
  void stepBack() {
    MoveAndWaitForFrame(*dm, [&] { source->ReculeLow(); }, playback::FrameWaitMs);
  }
  bool lookedBehind(int64_t frame) {
    return WaitUntil([&] { return graph().KeepsFrame(frame - 1); }, LookBehindWaitMs);
  }
};

class LookBehindTest : public LookBehindFixture<::testing::TestWithParam<AheadClip>> {};

TEST_P(LookBehindTest, KeepsTheFramesBeforeAStillFrameAndStepsBackOverThemExactly) {
  const AheadClip& clip = GetParam();
  load(clip.name);
  const int last = clip.frames - 1;
  for (const int target : {last, clip.frames / 2 + 7, 1}) {
    SCOPED_TRACE(testing::Message() << "from frame " << target);
    seekTo(target);
    ASSERT_EQ(grabbedIndex(), target);
    ASSERT_TRUE(lookedBehind(target)) << "nothing decoded ahead before frame " << target;
    for (int k = target - 1; k >= std::max(0, target - 12); --k) {
      stepBack();
      ASSERT_EQ(grabbedIndex(), k) << "back to " << k;
      ASSERT_EQ(positionFrame(), k);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, LookBehindTest,
                         ::testing::Values(AheadClip{"frames25.mp4", 250},
                                           AheadClip{"rate30000_1001.mp4", 90},
                                           AheadClip{"rate24000_1001.mp4", 72},
                                           AheadClip{"mkv_aac30000_1001.mkv", 120},
                                           AheadClip{"offset10.mp4", 75},
                                           AheadClip{"ts_recording.ts", 500}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (auto& c : name)
                             if (!isalnum(uint8_t(c))) c = '_';
                           return name;
                         });

class LookBehindCommandsTest : public LookBehindFixture<::testing::Test> {};

TEST_F(LookBehindCommandsTest, FollowsTheFlipAndACommandMeanwhileKeepsNothingOfIt) {
  load("frames25.mp4");
  dm->Superposer().SetVerticalFlip(true);
  seekTo(120);
  ASSERT_TRUE(lookedBehind(120));
  for (int k : {119, 118, 117}) {
    stepBack();
    EXPECT_EQ(grabbedIndex(true), k) << "flipped back to " << k;
  }
  dm->Superposer().SetVerticalFlip(false);

  // A play and a seek come while the work runs (it starts once the frame has stood still a
  // moment): the frames it was decoding are never kept.
  seekTo(200);
  playback::settle(90);
  source->Play();
  playback::settle(200);
  source->Pause();
  EXPECT_FALSE(graph().KeepsFrame(199)) << "kept for a frame no longer shown";
  seekTo(60);
  ASSERT_TRUE(lookedBehind(60));
  EXPECT_FALSE(graph().KeepsFrame(199));
  stepBack();
  EXPECT_EQ(grabbedIndex(), 59);

  // A load lets the decoder go, with the kept frames.
  load("rate30000_1001.mp4");
  EXPECT_EQ(graph().KeptFrameBytes(), 0u);
  seekTo(80);
  ASSERT_TRUE(lookedBehind(80));
  stepBack();
  EXPECT_EQ(grabbedIndex(), 79);
}

TEST_F(LookBehindCommandsTest, AMoveIntoTheFramesBeingDecodedWaitsForThemUnlessAnotherMoveComes) {
  load("frames25.mp4");  // one key frame: the work behind frame 240 decodes 240 frames
  seekTo(240);
  ASSERT_TRUE(WaitUntil([&] { return graph().LookBehindUnderWay(); }, LookBehindWaitMs));
  stepBack();
  EXPECT_EQ(grabbedIndex(), 239);
  EXPECT_EQ(positionFrame(), 239);
  EXPECT_TRUE(graph().KeepsFrame(216)) << "the step decoded a run of its own instead";
  stepBack();
  EXPECT_EQ(grabbedIndex(), 238);

  // A step back and, before the work is done, a seek elsewhere: the seek's frame is shown and
  // the step leaves no trace.
  seekTo(200);
  ASSERT_TRUE(WaitUntil([&] { return graph().LookBehindUnderWay(); }, LookBehindWaitMs));
  source->ReculeLow();
  EXPECT_TRUE(graph().MoveUnderWay()) << "the step waits, and a grab would wait for it";
  seekTo(100);
  EXPECT_EQ(grabbedIndex(), 100);
  EXPECT_EQ(positionFrame(), 100);
  playback::settle(300);
  EXPECT_EQ(grabbedIndex(), 100) << "the step given up came back later";
  stepBack();
  EXPECT_EQ(grabbedIndex(), 99);

  // A time typed inside the frames being decoded: its seek asks for the pause it keeps, which
  // must not end the wait.
  seekTo(180);
  ASSERT_TRUE(WaitUntil([&] { return graph().LookBehindUnderWay(); }, LookBehindWaitMs));
  seekTo(170);
  EXPECT_EQ(grabbedIndex(), 170);
  EXPECT_EQ(positionFrame(), 170);
}

// The decoder on its own, given a frame shown that is not the one it decodes at that time.
TEST(LookBehindDecoderTest, AFrameShownOtherThanItsOwnGivesNoFramesAndRefusesTheMedium) {
  EnsureGstInitialised();
  std::atomic<bool> delivered{false};
  LookBehindDecoder::Result got;
  LookBehindDecoder decoder(
      [&](LookBehindDecoder::Result result) {
        got = std::move(result);
        RaiseFlag(delivered);
      },
      false);
  constexpr int64_t FrameNs = GST_SECOND / 25;
  LookBehindDecoder::Job job;
  job.serial = 7;
  GCharPtr uri(
      gst_filename_to_uri(QFile::encodeName(playback::media("frames25.mp4")).constData(), nullptr));
  job.uri = uri.get();
  gst_video_info_set_format(&job.shownInfo, GST_VIDEO_FORMAT_BGR, 320, 240);
  const gsize size = GST_VIDEO_INFO_SIZE(&job.shownInfo);
  job.shown = GstRef<GstBuffer>::adopt(gst_buffer_new_allocate(nullptr, size, nullptr));
  gst_buffer_memset(job.shown.get(), 0, 0x80, size);  // a grey frame
  GST_BUFFER_PTS(job.shown.get()) = 100 * FrameNs;
  job.indexOfPts = [](int64_t ptsNs) { return (ptsNs + FrameNs / 8) / FrameNs; };
  job.firstIndex = 90;
  job.shownIndex = 100;
  job.seekStreamNs = 89 * FrameNs;
  job.firstPtsNs = 89 * FrameNs;
  job.lastPtsNs = 101 * FrameNs;
  decoder.Start(std::move(job));
  ASSERT_TRUE(WaitUntil([&] { return delivered.load(); }, LookBehindWaitMs));
  EXPECT_EQ(got.serial, 7u);
  EXPECT_TRUE(got.frames.empty());
  EXPECT_TRUE(decoder.Refused());
  decoder.Release();
}

// The policy each streaming thread of a pipeline runs under, seen from its first buffer.
int streamingPolicy(GstTaskPool* pool) {
  GError* error = nullptr;
  auto pipeline = GstRef<GstElement>::adoptFloating(gst_parse_launch(
      "videotestsrc num-buffers=2 ! fakesink name=sink signal-handoffs=true sync=false", &error));
  if (!pipeline) return -1;
  std::atomic<int> policy{-1};
  auto sink = GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
  g_signal_connect(sink.get(), "handoff",
                   G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer data) {
                     static_cast<std::atomic<int>*>(data)->store(sched_getscheduler(0));
                   }),
                   &policy);
  auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline.get()));
  if (pool)
    gst_bus_set_sync_handler(
        bus.get(),
        [](GstBus*, GstMessage* message, gpointer data) {
          UseTaskPoolForNewTask(message, static_cast<GstTaskPool*>(data));
          return GST_BUS_PASS;
        },
        pool, nullptr);
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
  auto done = GstRef<GstMessage>::adopt(gst_bus_timed_pop_filtered(
      bus.get(), 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
  return policy.load();
}

TEST(IdleTaskPoolTest, StreamingThreadsRunIdleAndTheSharedOnesStayAsTheyWere) {
  EnsureGstInitialised();
  auto pool = GstRef<GstTaskPool>::adoptFloating(NewIdleTaskPool());
  EXPECT_EQ(streamingPolicy(pool.get()), SCHED_IDLE);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(streamingPolicy(nullptr), SCHED_OTHER);
}

}  // namespace

namespace {

BackStepCache::Frame bigFrame() {
  // 64 MB each: four fit the bound. Never written, so never resident.
  return {GstRef<GstBuffer>::adopt(gst_buffer_new_allocate(nullptr, size_t(64) << 20, nullptr)),
          {}, 0, false};
}

std::vector<int64_t> keptOf(const BackStepCache& cache, int64_t from, int64_t to) {
  std::vector<int64_t> kept;
  for (int64_t i = from; i <= to; ++i)
    if (cache.Has(i)) kept.push_back(i);
  return kept;
}

// The frames decoded ahead join those kept around the frame shown; over the bound, the frames
// furthest from the frame shown go first, on either side.
TEST(BackStepCacheTest, WidensOverTheFramesKeptAndDropsTheFramesFurthestFromTheOneShown) {
  EnsureGstInitialised();
  BackStepCache cache;
  cache.Arm(10, 10);
  cache.Offer(10, bigFrame());
  cache.Widen(6, 10);  // the frames before the one shown
  EXPECT_EQ(keptOf(cache, 0, 20), (std::vector<int64_t>{10}));
  cache.SetPivot(10);
  for (int64_t i = 6; i < 10; ++i) cache.Offer(i, bigFrame());
  EXPECT_EQ(keptOf(cache, 0, 20), (std::vector<int64_t>{7, 8, 9, 10}));
  EXPECT_LE(cache.Bytes(), BackStepCache::MaxBytes);

  // Stepped back to 7: a frame well after it goes before one just before it.
  cache.SetPivot(7);
  cache.Widen(5, 6);
  cache.Offer(6, bigFrame());
  EXPECT_EQ(keptOf(cache, 0, 20), (std::vector<int64_t>{6, 7, 8, 9}));

  // A range apart starts again.
  cache.Widen(30, 31);
  EXPECT_TRUE(cache.Empty());
  cache.Offer(31, bigFrame());
  EXPECT_EQ(keptOf(cache, 0, 40), (std::vector<int64_t>{31}));
}

}  // namespace
