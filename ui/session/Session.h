// The work behind the window, without a widget: the current source and its position, the moves
// (each with its target taken as a value before any wait), the pictures taken and saved, the
// picture counter and the names. The window, command lists and the intervalometer drive it; what
// the user sees follows its signals, so that the display is the source's state after the last
// command, whatever order the handlers ran in.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "core/formats/Bitmap.h"
#include "core/formats/PictureFile.h"
#include "core/sources/GrabUnit.h"
#include "ui/session/Snapshot.h"

class RecordingTimes;

// What the source said at the last reading.
struct PositionReading {
  QString Timecode;  // the position's text
  int64_t Progress = 0;  // 0..ProgressScale
  QString Duration;  // the duration's text
  bool Playing = false;
  bool operator==(const PositionReading&) const = default;
};

// The name the next picture is saved under, and whether such a file exists already.
struct NextNameState {
  QString FileName;
  bool Exists = false;
  bool operator==(const NextNameState&) const = default;
};

class Session : public QObject {
  Q_OBJECT
 public:
  explicit Session(QObject* parent = nullptr);
  ~Session() override;

  // --- The source. The plain source (an empty window) from the start; null once torn down.
  TGrab* CurrentSource() const { return m_source.get(); }
  // The position object the readings go through (not a move's target).
  TGrabPosition* CurrentPosition() const { return m_position.get(); }
  // Makes `source` current; the old one is destroyed first. Signals sourceChanged.
  void Install(std::unique_ptr<TGrab> source, std::unique_ptr<TGrabPosition> position);
  // Destroys the current source, leaving none until the next Install (a load in progress).
  void Release();
  // Hands the current source over (to be installed again), leaving none.
  std::unique_ptr<TGrab> TakeSource();
  // The plain source again: nothing loaded.
  void Empty();
  // Everything goes: the source, its position and the pictures. Later calls do nothing.
  void TearDown();
  bool IsTornDown() const { return m_tornDown; }
  // Counts the sources installed: a wait can tell whether its source is still current.
  uint64_t SourceSerial() const { return m_serial; }
  // The source rendered and gave its first frame.
  bool SourceReady() const;
  void MarkReady();

  // --- Moves. Each reads the position again afterwards (positionChanged).
  enum class Step {
    Home, End, BackFrame, ForwardFrame, BackSecond, ForwardSecond, BackMinute, ForwardMinute,
    BackTrack, ForwardTrack
  };
  // False when the source has no such step (a track step on a file).
  bool Move(Step step);
  // Goes to a typed position ("0:00:01:07", "0:00:01:07 (Track 02)", a tape's timecode). The
  // text is parsed into a target of its own before the source is asked; `wait` waits for the
  // frame there. False (and nothing moves) when the text cannot be read.
  bool GoTo(const QString& timecode, bool wait = false);
  // Goes to a time of the source's timeline (media time), on `track` when it is not 0 (a disc).
  void GoToTime(int64_t time, int32_t track, bool wait);
  // Goes to a place given in millionths of the duration.
  void GoToProgress(int64_t progress);
  // The frame of the picture in the panel.
  bool GoToPicture();
  // The frame shown comes through the pipeline again (after the flip changed).
  void ShowAgain();
  bool Playing() const;
  // Plays from a paused source (from the beginning when it stands on its last frame), or pauses
  // a playing one. Returns whether it now plays.
  bool TogglePlay();
  void Play();
  void Pause();
  void Stop();
  // A video that played to its end stands paused on its last frame.
  void VideoEnded();
  // Reads place, progress, duration and state; signals positionChanged when they changed (always
  // when `always`).
  void Refresh(bool always = false);
  const PositionReading& Reading() const { return m_reading; }

  // --- Pictures
  // Where the recording times of files are read (null: pictures of files say none). Not owned.
  void SetRecordingTimes(RecordingTimes* times) { m_recordingTimes = times; }
  // Grabs the frame shown (the grab may wait for a frame on its way). The picture becomes the
  // one in the panel (pictureTaken) when the source is ready; false when there was no frame, the
  // source changed during the grab or the session was torn down.
  bool TakeSnapshot();
  // The frame last grabbed, at the video's own size (empty before the first grab).
  const Bitmap& FrameBitmap() const { return m_frame; }
  // Grabs the frame shown without making a picture of it: a new source's size for the layout.
  QSize GrabFrameSize();
  // The size of the frame last grabbed from the current source; empty when none was.
  QSize GrabbedFrameSize() const;
  const Snapshot& Picture() const { return m_picture; }
  void ClearPicture();
  // Writes the picture in the panel in the format chosen now, under the name it was taken with,
  // saying where it comes from when that is asked (JPEG, PNG). A recording time still being read
  // is waited for (the window's events go on meanwhile, Escape ends the wait). On success the
  // picture reads as saved (pictureSaved), the number moves on and the next name is built again;
  // on failure nothing changes.
  PictureWriteResult WritePicture();
  // The longest a save waits for a recording time.
  static constexpr int RecordingTimeWaitMs = 15000;

  // --- Names
  // The root in force: the fixed one, or the video file's name.
  void UpdateRoot();
  const QString& CurrentRoot() const { return m_root; }
  // The numbered or the timecode form, as the preferences say; nextNameChanged when it changed.
  void UpdateNextName();
  const NextNameState& NextName() const { return m_next; }
  // The running number as the number field shows it ("0001"); numberChanged when it changes.
  const QString& NumberText() const { return m_numberText; }
  void SetNumberText(const QString& text);
  int PictureCounter() const { return m_counter; }

 signals:
  void sourceChanged();
  void positionChanged(const PositionReading& reading);
  void nextNameChanged(const NextNameState& next);
  void numberChanged(const QString& numberText);
  void pictureTaken(const Snapshot& picture);
  void pictureSaved(const Snapshot& picture);

 private:
  void readPosition(PositionReading& into);
  std::unique_ptr<TGrabPosition> targetFrom(const QString& text) const;
  void buildNumberedName();
  void buildTimecodeName(const QString& timecode);
  void setNextName(const NextNameState& next);
  // Asks for the recording time of the picture just taken from a file.
  void askRecordingTime(const QString& path, int64_t frameTime);
  PictureEncoding encodingNow() const;

  std::unique_ptr<TGrab> m_source;
  std::unique_ptr<TGrabPosition> m_position;
  uint64_t m_serial = 0;
  bool m_tornDown = false;
  Bitmap m_frame;
  Snapshot m_picture;
  PositionReading m_reading;
  QString m_root;
  QString m_numberText;
  int m_counter = 0;
  NextNameState m_next;
  RecordingTimes* m_recordingTimes = nullptr;
  uint64_t m_originSerial = 0;
};
