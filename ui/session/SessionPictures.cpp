// The session's pictures: the snapshot of the frame shown and its writing.
#include <QLoggingCategory>
#include <typeinfo>

#include "core/settings/Preferences.h"
#include "core/settings/naming.h"
#include "core/settings/PSFunctions.h"
#include "core/sources/FlagWait.h"
#include "core/sources/GrabFile.h"
#include "core/sources/ProgramFlags.h"
#include "core/sources/RecordingTimes.h"
#include "ui/session/Session.h"

Q_DECLARE_LOGGING_CATEGORY(lcSession)

QSize Session::GrabFrameSize() {
  if (m_tornDown || !m_source) return {};
  // The plain source stands for an empty window: it has no frame to give.
  if (typeid(*m_source) == typeid(TGrab)) return {};
  const uint64_t serial = m_serial;
  m_source->GrabFrame(m_frame);
  // The grab may wait for a frame on its way; another source may have come meanwhile.
  if (m_tornDown || serial != m_serial) return {};
  return {std::max(0, m_frame.Width()), std::max(0, m_frame.Height())};
}

QSize Session::GrabbedFrameSize() const {
  if (m_tornDown || !m_source || typeid(*m_source) == typeid(TGrab)) return {};
  return {std::max(0, m_frame.Width()), std::max(0, m_frame.Height())};
}

bool Session::TakeSnapshot() {
  if (m_tornDown || !m_source) return false;
  UpdateNextName();
  if (typeid(*m_source) == typeid(TGrab)) return false;
  const uint64_t serial = m_serial;
  // The picture's timecode is that of the frame taken, never a reading beside it.
  std::unique_ptr<TGrabPosition> framePosition = m_position->Clone();
  m_source->GrabFrame(m_frame, framePosition.get());
  if (m_tornDown || serial != m_serial || !SourceReady()) return false;

  Snapshot shot;
  shot.FrameSize = {std::max(0, m_frame.Width()), std::max(0, m_frame.Height())};
  shot.PictureSize = AspectPictureSize(shot.FrameSize, Prefs.ImageRatio);
  shot.AspectName = AspectName(Prefs.ImageRatio);
  shot.Picture = MakePicture(m_frame, shot.PictureSize, Prefs.DeinterlacePictures);
  if (shot.Picture.IsEmpty()) return false;
  shot.Timecode = framePosition->GetText();
  shot.Time = framePosition->PlayTime();
  shot.Origin = OriginOf(*m_source, *framePosition);
  if (Prefs.NameSuffixKind == SuffixTimecode) buildTimecodeName(shot.Timecode);
  shot.FileName = m_next.FileName;
  m_picture = std::move(shot);
  if (Prefs.WriteOrigin && m_source->Kind() == SourceKind::File)
    askRecordingTime(m_picture.Origin.Source, m_picture.Time);
  emit pictureTaken(m_picture);
  return true;
}

void Session::askRecordingTime(const QString& path, int64_t frameTime) {
  if (!m_recordingTimes || path.isEmpty()) return;
  const uint64_t serial = ++m_originSerial;
  m_picture.RecordedPending = true;
  m_picture.OriginSerial = serial;
  m_recordingTimes->Lookup(path, frameTime, this,
                           [this, serial](std::optional<RecordingTime> when) {
                             // The answer for a picture since replaced changes nothing.
                             if (m_picture.OriginSerial != serial || !m_picture.RecordedPending)
                               return;
                             m_picture.RecordedPending = false;
                             m_picture.Origin.Recorded = when;
                             WakeWaiters();
                           });
}

PictureEncoding Session::encodingNow() const {
  PictureEncoding encoding;
  switch (Prefs.ImageExtension) {
    case ExtensionJpeg:
      encoding.format = PictureFormat::JPEG;
      break;
    case ExtensionPng:
      encoding.format = PictureFormat::PNG;
      break;
    default:
      encoding.format = PictureFormat::BMP;
      break;
  }
  encoding.jpegQuality = Prefs.JpegQuality;
  encoding.pngCompression = Prefs.PngCompression;
  if (Prefs.WriteOrigin && encoding.format != PictureFormat::BMP)
    encoding.origin = m_picture.Origin;
  return encoding;
}

void Session::ClearPicture() { m_picture = {}; }

PictureWriteResult Session::WritePicture() {
  PictureWriteResult written;
  if (m_tornDown || m_picture.IsEmpty() || m_picture.FileName.isEmpty()) {
    written.errorText = QStringLiteral("no picture to save");
    return written;
  }
  if (Prefs.WriteOrigin && Prefs.ImageExtension != ExtensionBmp && m_picture.RecordedPending) {
    // The file's reading is under way (it began with the snapshot): the picture waits for it,
    // whichever picture is in the panel once it comes.
    const uint64_t abort = AbortCount.load();
    const bool answered = WaitUntil(
        [&] { return m_tornDown || !m_picture.RecordedPending || AbortCount.load() != abort; },
        RecordingTimeWaitMs);
    if (m_tornDown || m_picture.IsEmpty()) {
      written.errorText = QStringLiteral("no picture to save");
      return written;
    }
    if (!answered || m_picture.RecordedPending) {
      qCInfo(lcSession) << "picture saved without its recording time: not read in time";
      m_picture.RecordedPending = false;
    }
  }
  // The format chosen now; the name (with its extension) is the one fixed by the snapshot.
  written = WritePictureFile(m_picture.Picture, m_picture.FileName, encodingNow());
  if (!written) {
    // The picture stays, unsaved; the number does not move.
    qCInfo(lcSession) << "picture not written:" << written.errorText;
    return written;
  }
  m_picture.Saved = true;
  if (Prefs.NameSuffixKind == SuffixRunningNumber)
    SetNumberText(numberAfterWrite(m_counter, Prefs.Digits));
  UpdateNextName();
  emit pictureSaved(m_picture);
  return written;
}
