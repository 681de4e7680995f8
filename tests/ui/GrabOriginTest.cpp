// Saved pictures that say where they come from: the window's grab over generated clips, read back
// (EXIF with libexif, PNG text chunks and pixels decoded), and the session's wait for a recording
// time still being read.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include <libexif/exif-data.h>

#include "core/sources/FlagWait.h"
#include "core/sources/ProgramFlags.h"
#include "core/sources/RecordingTimes.h"
#include "core/sources/grabCD.h"
#include "core/sources/grabcapture.h"
#include "tests/support/FakeDisc.h"
#include "tests/support/FakeGraph.h"
#include "media/GstRecordingTimes.h"
#include "tests/support/FrameIndex.h"
#include "tests/support/TestMedia.h"
#include "tests/ui/RealClipFixture.h"
#include "tests/ui/WindowControls.h"
#include "tests/support/TimeZoneForTest.h"

namespace {

// The ASCII tags of a JPEG file's EXIF, by tag; empty without EXIF.
std::map<ExifTag, QByteArray> exifTexts(const QString& file) {
  // Only ASCII-format entries are kept, from IFD0 and the EXIF IFD. A file libexif cannot read
  // returns an empty map, which is how a JPEG written without EXIF is recognised. A tag found in
  // both IFDs keeps the later value.
  std::map<ExifTag, QByteArray> tags;
  ExifData* data = exif_data_new_from_file(QFile::encodeName(file).constData());
  if (!data) return tags;
  for (ExifIfd ifd : {EXIF_IFD_0, EXIF_IFD_EXIF}) {
    ExifContent* content = data->ifd[ifd];
    for (unsigned i = 0; i < content->count; ++i) {
      const ExifEntry* e = content->entries[i];
      if (e->format != EXIF_FORMAT_ASCII) continue;
      QByteArray text(reinterpret_cast<const char*>(e->data), qsizetype(e->size));
      // EXIF ASCII values count their terminating NUL in size; chopping it lets a value compare
      // equal to a plain string such as "2004:05:01 11:15:20".
      if (text.endsWith('\0')) text.chop(1);
      tags[e->tag] = text;
    }
  }
  // exif_data_new_from_file hands back a reference owned by the caller; the map holds copies, so
  // the data can be released here.
  exif_data_unref(data);
  return tags;
}

// The picture's pixels as packed BGR.
QByteArray pixelsOf(const Bitmap& picture) {
  // Copies Width * 3 bytes of each row, so any padding after a row's pixels is left out and two
  // pictures compare by pixels alone; this assumes 24-bit rows.
  QByteArray bytes;
  for (int y = 0; y < picture.Height(); ++y)
    bytes.append(reinterpret_cast<const char*>(picture.Row(y)), picture.Width() * 3);
  return bytes;
}

QByteArray pixelsOf(const QImage& image) {
  // Format_BGR888 gives the same byte order as the Bitmap's rows. QImage pads each scanline to 4
  // bytes, so copying width * 3 per line drops the padding: a width of 322 gives 966 bytes out of
  // a 968-byte line.
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  QByteArray bytes;
  for (int y = 0; y < bgr.height(); ++y)
    bytes.append(reinterpret_cast<const char*>(bgr.constScanLine(y)), bgr.width() * 3);
  return bytes;
}

class GrabOriginTest : public pictures::RealClipTest {
 protected:
  // The window as the program builds it: the recording times read by the media layer.
  TGrabForm& loadWithTimes(const char* clip) {
    // The recording-time reader is attached before the graph module and the load, so that it is
    // already there when the file loads.
    TGrabForm& window = makeForm();
    window.session().SetRecordingTimes(&m_times);
    window.SetGraphModule(&m_real);
    window.LoadVideoFile(TestMedia(clip));
    EXPECT_TRUE(SourceReady.load());
    return window;
  }

  // Held by the fixture; the session is only given its address, so it stays alive for the whole
  // test.
  GstRecordingTimes m_times;
};

TEST_F(GrabOriginTest, DvGrabAsJpegCarriesThatFramesCamcorderDateAsDateTimeOriginal) {
  TGrabForm& window = loadWithTimes("dv_type2.avi");
  window.JpegActionExecute();
  // Frame 70: ten frames into the take begun at 11:15:20.
  window.session().GoTo(QStringLiteral("0:00:02:20"), true);
  window.GrabActionExecute();
  const QString file = path("Pictures/dv_type2_0000.jpg");
  ASSERT_TRUE(QFileInfo::exists(file));
  EXPECT_FALSE(QImage(file).isNull());
  const auto tags = exifTexts(file);
  const QByteArray clip = TestMedia("dv_type2.avi").toUtf8();
  EXPECT_EQ(tags.at(EXIF_TAG_DATE_TIME_ORIGINAL), "2004:05:01 11:15:20");
  // The camcorder date comes with no UTC offset, so no offset tag may be written.
  EXPECT_EQ(tags.count(EXIF_TAG_OFFSET_TIME_ORIGINAL), 0u) << "a camcorder's clock has no zone";
  // The document name is the clip's full path, and the description joins the timecode and that
  // path with " of ".
  EXPECT_EQ(tags.at(EXIF_TAG_DOCUMENT_NAME), clip);
  EXPECT_EQ(tags.at(EXIF_TAG_IMAGE_DESCRIPTION), "0:00:02:20 of " + clip);

  // The next take, further on: its own date.
  window.session().GoTo(QStringLiteral("0:00:05:15"), true);  // frame 140
  // 0:00:05:15 is 5 * 25 + 15 = 140, in a later take; this second grab takes number 0001.
  window.GrabActionExecute();
  EXPECT_EQ(exifTexts(path("Pictures/dv_type2_0001.jpg")).at(EXIF_TAG_DATE_TIME_ORIGINAL),
            "2004:06:02 09:05:00");
}

TEST_F(GrabOriginTest, PngGrabKeepsEveryPixelAndSaysTheCreationTimePlusTheFrameTime) {
  // In a POSIX TZ string the sign is reversed, so "XYZ-02:00" is two hours east of UTC, which
  // gives the +02:00 in the expected creation time.
  const TimeZoneForTest zone("XYZ-02:00");
  TGrabForm& window = loadWithTimes("created.mkv");
  window.PngActionExecute();
  // 0:00:01:12 is 25 + 12 = 37 frames, and 37 / 25 = 1.48 s; the expected Creation Time is the
  // clip's creation time moved on by those 1.48 s.
  window.session().GoTo(QStringLiteral("0:00:01:12"), true);  // frame 37, 1.48 s in
  window.GrabActionExecute();
  const QString file = path("Pictures/created_0000.png");
  ASSERT_TRUE(QFileInfo::exists(file));
  const QImage saved(file);
  ASSERT_FALSE(saved.isNull());
  // PNG is lossless, so the decoded file must match the held picture byte for byte.
  EXPECT_EQ(pixelsOf(saved), pixelsOf(window.session().Picture().Picture)) << "lossless";
  EXPECT_EQ(ReadFrameIndex(savedPicture(file)), 37);
  EXPECT_EQ(saved.text("Source"), TestMedia("created.mkv"));
  EXPECT_EQ(saved.text("Timecode"), "0:00:01:12");
  EXPECT_EQ(saved.text("Creation Time"), "2021-07-14T11:30:16.730+02:00");
  EXPECT_EQ(saved.text("Comment"), "0:00:01:12 of " + TestMedia("created.mkv"));
  EXPECT_TRUE(saved.text("Software").startsWith("Pictorel "));
}

TEST_F(GrabOriginTest, WithTheSettingOffPicturesSayNothingOfWhereTheyComeFrom) {
  TGrabForm& window = loadWithTimes("dv_type2.avi");
  QCheckBox* box = controls::cbWriteOrigin(options());
  ASSERT_TRUE(box->isChecked()) << "on by default";
  // Clicking the box writes Prefs.WriteOrigin straight away, before any grab.
  box->click();
  EXPECT_FALSE(Prefs.WriteOrigin);
  window.JpegActionExecute();
  // One JPEG and one PNG are grabbed; the counter runs across formats, so the PNG gets 0001.
  window.GrabActionExecute();
  window.PngActionExecute();
  window.GrabActionExecute();
  const QString jpeg = path("Pictures/dv_type2_0000.jpg");
  const QString png = path("Pictures/dv_type2_0001.png");
  ASSERT_FALSE(QImage(jpeg).isNull());
  ASSERT_FALSE(QImage(png).isNull());
  EXPECT_TRUE(exifTexts(jpeg).empty());
  // With the setting off, the PNG carries no text chunks at all, not even Software.
  EXPECT_TRUE(QImage(png).textKeys().isEmpty());
}

// A reader that answers when told to, as a slow disc would.
class HeldRecordingTimes : public RecordingTimes {
 public:
  // Only records the path, so tests can check what was read at load.
  void Prepare(const QString& path) override { prepared << path; }
  // Records the question and keeps the receiver and callback without answering; nothing reaches
  // the session until Give is called.
  void Lookup(const QString& path, int64_t frameTime, QObject* receiver, Answer answer) override {
    asked << qMakePair(path, frameTime);
    m_questions.push_back({receiver, std::move(answer)});
  }
  // Answers question `index` (in the order asked).
  void Give(size_t index, std::optional<RecordingTime> when) {
    // An index past the questions asked does nothing. A receiver that has been destroyed leaves
    // its QPointer null, so its answer is dropped rather than delivered.
    if (index < m_questions.size() && m_questions[index].receiver) m_questions[index].answer(when);
  }

  QStringList prepared;
  QList<QPair<QString, int64_t>> asked;

 private:
  struct Question {
    QPointer<QObject> receiver;
    Answer answer;
  };
  std::vector<Question> m_questions;
};

// Always 1 May 2004 with no UTC offset, which is why the expected creation times are written
// without a zone.
RecordingTime stamp(int h, int m, int s) {
  RecordingTime when;
  when.Date = QDate(2004, 5, 1);
  when.Time = QTime(h, m, s);
  return when;
}

class SessionOriginTest : public pictures::PicturesTest {
 protected:
  Session& session() { return form->session(); }
  QString takePng() {
    // PNG is chosen before the snapshot so that the picture is one that asks for a recording time;
    // returns the file name the session gave this picture.
    Prefs.ImageExtension = ExtensionPng;
    EXPECT_TRUE(session().TakeSnapshot());
    return session().Picture().FileName;
  }
  HeldRecordingTimes times;
};

TEST_F(SessionOriginTest, TheSaveWaitsForTheAnswerThatComesAfterTheSnapshot) {
  makeForm();
  session().SetRecordingTimes(&times);
  loadFakeFile(pictures::patternFrame(64, 48));
  // The first load still uses the default BMP, so nothing is prepared; the second load, after
  // switching to PNG, prepares the clip's path.
  EXPECT_TRUE(times.prepared.isEmpty()) << "BMP pictures carry no time: nothing read at the load";
  Prefs.ImageExtension = ExtensionPng;
  loadFakeFile(pictures::patternFrame(64, 48));
  EXPECT_EQ(times.prepared, QStringList{"/videos/holiday_2007.avi"}) << "read while it loads";
  session().GoTo(QStringLiteral("0:00:01:05"), true);
  const QString file = takePng();
  ASSERT_EQ(times.asked.size(), 1);
  EXPECT_EQ(times.asked[0].first, "/videos/holiday_2007.avi");
  // The question carries the time of the picture taken, not a later position of the video.
  EXPECT_EQ(times.asked[0].second, session().Picture().Time);
  // The answer only arrives once the event loop runs, after WritePicture has started, so the save
  // has to wait for it with the loop running.
  QTimer::singleShot(0, [this] { times.Give(0, stamp(10, 0, 1)); });
  ASSERT_TRUE(session().WritePicture().ok);
  EXPECT_EQ(QImage(file).text("Creation Time"), "2004-05-01T10:00:01");
  EXPECT_EQ(QImage(file).text("Timecode"), "0:00:01:05");
}

TEST_F(SessionOriginTest, EscapeDuringTheWaitSavesThePictureWithoutItsTime) {
  makeForm();
  session().SetRecordingTimes(&times);
  loadFakeFile(pictures::patternFrame(64, 48));
  const QString file = takePng();
  // Raising AbortCount and waking the waiters acts like Escape: the wait ends with no answer and
  // the picture is written without its creation time.
  QTimer::singleShot(0, [] {
    ++AbortCount;
    WakeWaiters();
  });
  ASSERT_TRUE(session().WritePicture().ok);
  EXPECT_EQ(QImage(file).text("Creation Time"), "");
  EXPECT_EQ(QImage(file).text("Source"), "/videos/holiday_2007.avi");
  // The answer to question 0 comes after the picture is already written; the test only checks that
  // this does nothing harmful.
  times.Give(0, stamp(10, 0, 1));  // late: nothing changes, nothing breaks
}

TEST_F(SessionOriginTest, AnAnswerForAPictureSinceReplacedDoesNotLandOnTheNewOne) {
  makeForm();
  session().SetRecordingTimes(&times);
  loadFakeFile(pictures::patternFrame(64, 48));
  takePng();
  const QString second = takePng();
  ASSERT_EQ(times.asked.size(), 2);
  // This answers the first picture's question while the second picture is held; the session must
  // ignore it and keep waiting for question 1.
  times.Give(0, stamp(10, 0, 1));
  EXPECT_TRUE(session().Picture().RecordedPending) << "the first picture's answer is not its";
  QTimer::singleShot(0, [this] { times.Give(1, stamp(11, 15, 20)); });
  ASSERT_TRUE(session().WritePicture().ok);
  EXPECT_EQ(QImage(second).text("Creation Time"), "2004-05-01T11:15:20");
}

TEST_F(SessionOriginTest, WithTheSettingOffNothingIsAskedOfTheFile) {
  makeForm();
  session().SetRecordingTimes(&times);
  Prefs.WriteOrigin = false;
  loadFakeFile(pictures::patternFrame(64, 48));
  const QString file = takePng();
  EXPECT_TRUE(times.prepared.isEmpty());
  EXPECT_TRUE(times.asked.isEmpty());
  ASSERT_TRUE(session().WritePicture().ok);
  EXPECT_TRUE(QImage(file).textKeys().isEmpty());
}

TEST(PictureOriginOfTest, ADiscIsNamedWithoutItsTrackCountAndTheTimecodeNamesTheTrack) {
  FakeGraphModule dm;
  auto disc = std::make_unique<FakeDisc>("/dev/sr0", "HOLIDAY");
  disc->with("MPEGAV", {"AVSEQ01.DAT", "AVSEQ02.DAT", "AVSEQ03.DAT"});
  TgrabCD source("/dev/sr0", std::move(disc), 0, dm);
  TGrabCDPosition frame;
  // 65.5 s: at 25 fps half a second is 12.5 frames, shown as 12, so the timecode is 0:01:05:12.
  frame.Time = 65 * UnitsPerSecond + UnitsPerSecond / 2;
  frame.Track = 2;
  const PictureOrigin origin = OriginOf(source, frame);
  // The source names the device and disc label only, not its three tracks; track 2 shows as
  // "(Track 02)".
  EXPECT_EQ(origin.Source, "(S)VCD /dev/sr0: HOLIDAY");
  EXPECT_EQ(origin.Timecode, "0:01:05:12 (Track 02)");
  EXPECT_FALSE(origin.Recorded) << "a disc does not say when it was filmed";
  EXPECT_TRUE(origin.Software.startsWith("Pictorel "));
}

TEST(PictureOriginOfTest, ALivePictureIsFilmedWhenItIsTakenATapesIsNot) {
  FakeGraphModule dm;
  TGrabCapture live(CaptureDeviceEntry{"USB Camera", "/dev/video9"}, nullptr, dm);
  // The recorded time, with its UTC offset, must fall between two clock readings taken around the
  // call.
  const QDateTime before = QDateTime::currentDateTime();
  const PictureOrigin origin = OriginOf(live, TGrabCapturePosition());
  const QDateTime after = QDateTime::currentDateTime();
  EXPECT_EQ(origin.Source, "USB Camera");
  ASSERT_TRUE(origin.Recorded);
  ASSERT_TRUE(origin.Recorded->UtcOffsetSeconds);
  const QDateTime taken(origin.Recorded->Date, origin.Recorded->Time, Qt::OffsetFromUTC,
                        *origin.Recorded->UtcOffsetSeconds);
  EXPECT_GE(taken.toMSecsSinceEpoch(), before.toMSecsSinceEpoch());
  EXPECT_LE(taken.toMSecsSinceEpoch(), after.toMSecsSinceEpoch());

  // A capture marked as a tape reports no recorded time.
  live.IsTape = true;  // a tape was filmed some other day
  EXPECT_FALSE(OriginOf(live, TGrabCapturePosition()).Recorded);
}

}  // namespace
