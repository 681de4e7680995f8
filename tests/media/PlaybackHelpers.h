// What the media tests share: the load sequence a file source runs, and the waits on the frame
// flags, each bounded so that a fault fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include "core/formats/Bitmap.h"
#include "core/sources/FlagWait.h"
#include "core/sources/GrabFile.h"
#include "core/sources/GrabUnit.h"
#include "core/sources/ProgramFlags.h"
#include "media/GstMediaGraph.h"
#include "media/graph.h"
#include "tests/support/TestMedia.h"

namespace playback {

constexpr int FrameWaitMs = 10000;

inline QString media(const char* name) {
  const QString path = TestMedia(name);
  EXPECT_TRUE(QFileInfo::exists(path))
      << path.toStdString() << " is missing: build the test-media target first";
  return path;
}

// The file source's load: clear, render, re-plumb, then run to the first frame and pause.
inline uint8_t load(Tdm& dm, const QString& path, int volume = 10000) {
  MediaGraph& fg = dm.fg();
  fg.Clear();
  if (!fg.RenderFile(path)) return RenderMediaFailed;
  const uint8_t code = dm.InsertFrameFilter();
  if (code != RenderOk) return code;
  fg.SetVolume(volume);
  std::atomic<bool>& rendered = dm.Superposer().Arrivals().RenderFrameArrived;
  rendered = false;
  fg.Run();
  const bool arrived = WaitUntil([&] { return rendered.load(); }, FrameWaitMs);
  fg.Pause();
  EXPECT_TRUE(arrived) << "no first frame from " << path.toStdString();
  return code;
}

// A seek that waits for the frame, as a source does when asked to wait.
inline bool seekAndWait(GraphModule& dm, int64_t position) {
  std::atomic<bool>& arrived = dm.Superposer().Arrivals().SeekFrameArrived;
  arrived = false;
  dm.fg().SetPositions(position);
  dm.fg().Pause();
  return WaitUntil([&] { return arrived.load(); }, FrameWaitMs);
}

inline Bitmap heldFrame(Tdm& dm) {
  Bitmap picture;
  dm.Superposer().CopyHeldFrame(picture);
  return picture;
}

// Lets queued work (bus messages, state changes) run for a while.
inline void settle(int ms) {
  WaitUntil([] { return false; }, ms);
}

// One graph module for the whole suite and a file source over it, loaded as the window loads
// it (position object attached, rendered without a video window).
template <class Base>
class FileSourceFixture : public Base {
 protected:
  static void SetUpTestSuite() { dm = new Tdm; }
  static void TearDownTestSuite() {
    delete dm;
    dm = nullptr;
  }

  void load(const char* name) {
    source = std::make_unique<TgrabFile>(TestMedia(name), *dm);
    position = std::make_unique<TGrabFilePosition>(source.get(), 0);
    ASSERT_EQ(source->Render(nullptr), RenderOk) << name;
  }

  inline static Tdm* dm = nullptr;
  std::unique_ptr<TgrabFile> source;
  std::unique_ptr<TGrabFilePosition> position;
};

}  // namespace playback
