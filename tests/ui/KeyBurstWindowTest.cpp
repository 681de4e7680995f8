// Keys as fast as a user hammers them, in the window with its refresh running, on a full HD
// long-GOP clip: every key arrives from the event loop, so most land inside the wait of the
// command before. Whatever order the handlers ran in, the play button shows what the source
// does, and the timecode field, the video and the picture saved all show the same frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "core/graph/MediaGraph.h"
#include "core/sources/GrabUnit.h"
#include "core/text/restext.h"
#include "media/GstMediaGraph.h"
#include "tests/support/FrameIndex.h"
#include "tests/ui/RealClipFixture.h"
#include "tests/ui/WindowControls.h"

namespace {

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

class KeyBurstWindowTest : public pictures::RealClipTest {
 protected:
  // Sends `keys` 5 ms apart through the event loop, then lets the window settle until it has
  // nothing left to do for a while.
  void hammer(TGrabForm& window, const std::vector<Key>& keys) {
    size_t sent = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      QTimer::singleShot(int(5 * i), &window, [&window, &sent, key = keys[i]] {
        QTest::keyClick(&window, key.key, key.modifiers);
        ++sent;
      });
    }
    ASSERT_TRUE(WaitUntil([&] { return sent == keys.size(); }, 120000));
    QTest::qWait(400);  // the last commands' frames, and a few refreshes
  }

  static std::vector<Key> times(int count, Key key) { return std::vector<Key>(size_t(count), key); }

  // The frame the timecode field names.
  static int shownTimecodeFrame(TGrabForm& window) {
    return int(TimecodeToFrame(ParseTimecodeText(controls::CurrentEdit(window)->text()),
                               window.session().CurrentSource()->Rate));
  }

  // The frame a pause came to rest on, as a user sees it before stepping: under load the
  // pipeline may still be bringing the frames it had on their way when the pause was asked.
  static int restingFrame(TGrabForm& window) {
    int frame = -1;
    for (int look = 0; look < 40; ++look) {
      const int now = shownTimecodeFrame(window);
      if (now == frame && ReadFrameIndex(controls::VideoWindow1(window)->CurrentFrame()) == now)
        break;
      frame = now;
      QTest::qWait(250);
    }
    return frame;
  }

  static QString timecodeOf(TGrabForm& window, int frame) {
    return TimecodeText(FrameToTimecode(frame, window.session().CurrentSource()->Rate));
  }

  static bool sourcePlays(TGrabForm& window) {
    return window.session().CurrentSource()->GetState() == int(GraphState::Running);
  }

  static void expectButtonShowsTheSource(TGrabForm& window) {
    const bool plays = sourcePlays(window);
    EXPECT_EQ(window.TogglePlayAction->text(), plays ? restext::CmdPause : restext::CmdPlay)
        << "the source " << (plays ? "plays" : "is paused");
  }
};

TEST_F(KeyBurstWindowTest, ButtonDisplayAndSavedPictureAgreeAfterEveryBurst) {
  TGrabForm& window = loadClip("hd1080.mp4");
  controls::Timer1(window)->start();
  window.AjouterTimecodeActionExecute();
  const Key space{Qt::Key_Space, Qt::NoModifier};
  const Key forward{Qt::Key_Right, Qt::ControlModifier};
  const Key back{Qt::Key_Left, Qt::ControlModifier};
  const Key grab{Qt::Key_F12, Qt::NoModifier};

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    window.ReculeHomeActionExecute();
    // An odd count the second time: the video is left playing, and one more Space pauses it.
    hammer(window, times(round == 1 ? 21 : 20, space));
    expectButtonShowsTheSource(window);
    if (sourcePlays(window)) hammer(window, {space});
    ASSERT_FALSE(sourcePlays(window));
    expectButtonShowsTheSource(window);
    const int start = restingFrame(window);
    EXPECT_EQ(ReadFrameIndex(controls::VideoWindow1(window)->CurrentFrame()), start);

    std::vector<Key> keys = times(20, forward);
    const std::vector<Key> backs = times(7, back);
    keys.insert(keys.end(), backs.begin(), backs.end());
    keys.push_back(grab);
    hammer(window, keys);

    // Under load the burst may leave the video at its end (frame 149 of 150), where forward
    // steps stay.
    constexpr int lastFrame = 149;
    const int expected = std::min(start + 20, lastFrame) - 7;
    EXPECT_EQ(shownTimecodeFrame(window), expected);
    EXPECT_EQ(ReadFrameIndex(controls::VideoWindow1(window)->CurrentFrame()), expected);
    const Snapshot& picture = window.session().Picture();
    EXPECT_EQ(picture.Timecode, timecodeOf(window, expected));
    EXPECT_TRUE(picture.FileName.endsWith(QString(picture.Timecode).replace(':', '.') + ".bmp"))
        << picture.FileName.toStdString();
    EXPECT_EQ(ReadFrameIndex(savedPicture(picture.FileName)), expected);
    expectButtonShowsTheSource(window);
  }
}

// A user types a timecode, looks at the frame a moment, then steps back quickly: the frames before
// it have been decoded meanwhile with the refresh running, and the steps, the timecode and the
// picture saved agree.
TEST_F(KeyBurstWindowTest, StepsBackAfterATypedTimecodeAndAPauseLandOnTheirFrames) {
  // The suite's machine is busy: idle threads could wait for minutes.
  dynamic_cast<GstMediaGraph&>(m_real.fg()).SetLookBehindAtIdlePriority(false);
  TGrabForm& window = loadClip("hd1080.mp4");
  controls::Timer1(window)->start();
  window.AjouterTimecodeActionExecute();
  for (const int typed : {110, 87}) {
    SCOPED_TRACE(testing::Message() << "typed frame " << typed);
    window.CurrentEditEnter();
    controls::CurrentEdit(window)->setText(timecodeOf(window, typed));
    window.CurrentEditKeyPress(Qt::Key_Return);
    window.CurrentEditExit();
    ASSERT_TRUE(WaitUntil(
        [&] { return dynamic_cast<GstMediaGraph&>(m_real.fg()).KeepsFrame(typed - 1); }, 30000))
        << "nothing decoded ahead while the window refreshed";
    std::vector<Key> keys = times(5, {Qt::Key_Left, Qt::ControlModifier});
    keys.push_back({Qt::Key_F12, Qt::NoModifier});
    hammer(window, keys);
    const int expected = typed - 5;
    EXPECT_EQ(shownTimecodeFrame(window), expected);
    EXPECT_EQ(ReadFrameIndex(controls::VideoWindow1(window)->CurrentFrame()), expected);
    const Snapshot& picture = window.session().Picture();
    EXPECT_EQ(picture.Timecode, timecodeOf(window, expected));
    EXPECT_EQ(ReadFrameIndex(savedPicture(picture.FileName)), expected);
  }
}

}  // namespace
