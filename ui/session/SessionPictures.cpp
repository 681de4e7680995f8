// The session's pictures: the snapshot of the frame shown and its writing.
#include <QLoggingCategory>
#include <typeinfo>

#include "core/settings/Preferences.h"
#include "core/settings/naming.h"
#include "core/settings/PSFunctions.h"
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
  if (Prefs.NameSuffixKind == SuffixTimecode) buildTimecodeName(shot.Timecode);
  shot.FileName = m_next.FileName;
  m_picture = std::move(shot);
  emit pictureTaken(m_picture);
  return true;
}

void Session::ClearPicture() { m_picture = {}; }

PictureWriteResult Session::WritePicture() {
  PictureWriteResult written;
  if (m_tornDown || m_picture.IsEmpty() || m_picture.FileName.isEmpty()) {
    written.errorText = QStringLiteral("no picture to save");
    return written;
  }
  // The format chosen now; the name (with its extension) is the one fixed by the snapshot.
  const PictureFormat format =
      Prefs.ImageExtension == ExtensionBmp ? PictureFormat::BMP : PictureFormat::JPEG;
  written = WritePictureFile(m_picture.Picture, m_picture.FileName, format, Prefs.JpegQuality);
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
