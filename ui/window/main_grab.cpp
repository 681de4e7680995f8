// Taking the current frame into the picture panel and saving it: the aspect rule (which also
// sizes the video surface), the snapshot, the save with its overwrite question, the clipboard,
// the clicks on the picture and the video, the flip, the side of the picture panel, and the
// format, aspect and deinterlace commands.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "core/desktop/Dialogs.h"
#include "core/desktop/ShellServices.h"
#include "core/formats/PictureFile.h"
#include "core/formats/deinter.h"
#include "core/graph/GraphModule.h"
#include "core/settings/PSFunctions.h"
#include "core/settings/Preferences.h"
#include "core/settings/naming.h"
#include "core/sources/ProgramFlags.h"
#include "core/text/restext.h"
#include "ui/panels/optionsunit.h"
#include "ui/widgets/ClickFilter.h"
#include "ui/widgets/VideoWidget.h"
#include "ui/window/main.h"

namespace {

// The video surface at its largest, its bottom on the slider.
constexpr int VideoMaxWidth = 384;
constexpr int VideoMaxHeight = 288;
constexpr int VideoBottom = 336;
constexpr int VideoLeft = 24;
// The picture at its largest, its bottom just above the picture's name.
constexpr int PictureMaxWidth = 192;
constexpr int PictureMaxHeight = 264;
constexpr int PictureBottom = 320;

const QColor MoneyGreen(192, 220, 192);

struct Size {
  int width = 0;
  int height = 0;
};

// The largest size of the picture's aspect inside maxWidth x maxHeight.
Size fitInto(int width, int height, int maxWidth, int maxHeight) {
  if (int64_t(height) * maxWidth <= int64_t(width) * maxHeight)
    return {maxWidth, int(int64_t(height) * maxWidth / width)};
  return {int(int64_t(width) * maxHeight / height), maxHeight};
}

QImage imageOf(const Bitmap& bitmap) {
  const QImage::Format format =
      bitmap.PixelFormat() == Bitmap::Format::BGR24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
  return QImage(bitmap.Row(0), bitmap.Width(), bitmap.Height(), bitmap.Stride(), format);
}

// The picture as the panel shows it, built at the shown size (device pixels): a full-size copy
// would cost far more than the picture on screen needs. Large pictures are first thinned to twice
// that size, then averaged.
QPixmap thumbnailOf(const Bitmap& picture, QSize shown, qreal pixelRatio) {
  const QSize target = (QSizeF(shown) * pixelRatio).toSize().expandedTo(QSize(1, 1));
  QImage image = imageOf(picture);
  if (image.width() > 2 * target.width() && image.height() > 2 * target.height())
    image = image.scaled(2 * target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(pixelRatio);
  return pixmap;
}

void setBackground(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

}  // namespace

void TGrabForm::connectPictureControls() {
  connect(VideoWindow1, &VideoWidget::mousePressed, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
            VideoWindow1MouseDown(button, modifiers);
          });
  ClickFilter::install(Image, [this] { ImageClick(); });
  ClickFilter::install(DestLab, [this] { DestLabClick(); });
  connect(cbDeinterlaceImage, &QCheckBox::toggled, this, [this] { cbDeinterlaceImageClick(); });
}

void TGrabForm::ApplyAspectRatio() {
  if (isTornDown()) return;
  // The size of the frame the session took last: laying out takes no frame.
  layoutForFrame(m_session->GrabbedFrameSize());
}

void TGrabForm::layoutForFrame(QSize frame) {
  QSize picture = AspectPictureSize(frame, Prefs.ImageRatio);
  if (picture.isEmpty())
    picture = QSize(VideoMaxWidth, Prefs.ImageRatio == RatioForced16x9 ? 216 : VideoMaxHeight);
  PictureWidth = picture.width();
  PictureHeight = picture.height();

  // An HDR source says so beside its size: its pictures are tone-mapped, not its own colours.
  const bool hdr = !frame.isEmpty() && graphModule() && graphModule()->HighDynamicRange();
  labTaille->setText(!frame.isEmpty() ? QStringLiteral("%1 x %2%3  =>  %4 x %5 [%6]")
                                            .arg(frame.width())
                                            .arg(frame.height())
                                            .arg(hdr ? QStringLiteral(" HDR") : QString())
                                            .arg(PictureWidth)
                                            .arg(PictureHeight)
                                            .arg(AspectName(Prefs.ImageRatio))
                                      : QString());

  // The renderer fills the surface: the surface's own size shows the aspect.
  const Size video = fitInto(PictureWidth, PictureHeight, VideoMaxWidth, VideoMaxHeight);
  const int videoTop = VideoBottom - video.height;
  const int videoLeft = VideoLeft + (VideoMaxWidth - video.width) / 2;
  placeVideoSurface(QRect(videoLeft, videoTop, video.width, video.height));
  VideoWindow1->SetPictureAspect(QSize(PictureWidth, PictureHeight));
  CurrentEdit->move(CurrentEdit->x(), videoTop - 40);
  srtlab->move(srtlab->x(), CurrentEdit->y() + 2);
  scnLab->move(scnLab->x(), srtlab->y());
  labTaille->move(videoLeft, videoTop - 12);
}

bool TGrabForm::SnapPicture() {
  if (isTornDown()) return false;
  const uint64_t source = m_session->SourceSerial();
  // A picture taken is shown as the session announces it (showPicture).
  const bool taken = m_session->TakeSnapshot();
  if (isTornDown() || source != m_session->SourceSerial()) return false;
  // The video surface follows the frame's size and the aspect, taken or not.
  if (!taken) layoutForFrame(m_session->GrabbedFrameSize());
  return taken;
}

void TGrabForm::showPicture(const Snapshot& picture) {
  layoutForFrame(picture.FrameSize);
  // The picture taken is what the user wants to see: the side panels make way for it.
  if (m_optionsChecked)
    optionsActionExecute();
  else if (m_aproposChecked)
    ImagePanelActionExecute();

  const Size shown = fitInto(picture.PictureSize.width(), picture.PictureSize.height(),
                             PictureMaxWidth, PictureMaxHeight);
  labImagetteTaille->setText(
      QStringLiteral("%1 x %2").arg(picture.PictureSize.width()).arg(picture.PictureSize.height()));
  Image->setPixmap(thumbnailOf(picture.Picture, QSize(shown.width, shown.height),
                               Image->devicePixelRatioF()));
  SnapLab->setText(picture.Timecode);
  labsnapname->setText(QFileInfo(picture.FileName).fileName());
  showPictureSaved(picture.Saved);

  Image->setGeometry(Image->x(), PictureBottom - shown.height, shown.width, shown.height);
  SnapLab->move(SnapLab->x(), Image->y() - 34);
  Bevel1->move(Bevel1->x(), Image->y() - 42);
  Bevel3->setGeometry(Image->geometry());
  labImagetteTaille->move(Bevel1->x(), Image->y() - 12);
}

void TGrabForm::showPictureSaved(bool saved) {
  setBackground(labsnapname, QPalette::Button, saved ? MoneyGreen : buttonFace());
  setHint(labsnapname, saved ? restext::PictureAlreadySaved : restext::PictureNotYetSaved);
}

void TGrabForm::SavePicture() {
  if (isTornDown() || !m_session->SourceReady()) return;
  // Nothing was taken yet: there is no picture to write.
  const QString fileName = m_session->Picture().FileName;
  if (m_session->Picture().IsEmpty() || fileName.isEmpty()) return;
  if (!(QFileInfo::exists(fileName) && Prefs.ConfirmOverwrite)) {
    WritePictureFile();
    return;
  }
  if (UnattendedRun()) {
    // Nobody can answer: confirmation on means the file is kept, and the run's status says so.
    reportUnattendedFailure(restext::FillPercentS(restext::NotOverwritten, {fileName}));
    return;
  }
  QString question = restext::OverwriteQuestion;
  question.replace(QLatin1String("%s"), fileName);
  const DialogButton answer =
      dialogs() ? dialogs()->Ask(question, {DialogButton::Yes, DialogButton::No,
                                            DialogButton::Cancel, DialogButton::YesToAll})
                : DialogButton::No;
  if (isTornDown()) return;  // the window closed while the question was open
  switch (answer) {
    case DialogButton::Yes:
      WritePictureFile();
      break;
    case DialogButton::YesToAll:
      Prefs.ConfirmOverwrite = false;
      m_options->ShowPreferences(Prefs);
      WritePictureFile();
      break;
    case DialogButton::Cancel:
      AbortActionExecute();  // also stops a running intervalometer or command list
      break;
    default:
      break;
  }
}

void TGrabForm::WritePictureFile() {
  if (isTornDown() || !m_session->SourceReady()) return;
  const PictureWriteResult written = m_session->WritePicture();
  if (written || isTornDown()) return;
  // The picture stays in the panel, unsaved; the number does not move.
  if (UnattendedRun())
    reportUnattendedFailure(written.errorText);
  else if (dialogs())
    dialogs()->ShowErrorBox(written.errorText);
}

void TGrabForm::GrabActionExecute() {
  SnapPicture();
  SavePicture();
}

void TGrabForm::CopierActionExecute() {
  if (isTornDown() || !shell()) return;
  shell()->CopyPicture(m_session->Picture().Picture);
}

void TGrabForm::ImageClick() {
  if (isTornDown()) return;
  m_session->GoToPicture();
}

void TGrabForm::VideoWindow1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift) {
  if (button == Qt::RightButton) return;  // the video's own menu
  SnapPicture();
  if (shift.testFlag(Qt::ShiftModifier)) SavePicture();
}

void TGrabForm::VertFlipActionExecute() {
  m_vertFlip = !m_vertFlip;
  if (isTornDown()) return;
  if (graphModule()) graphModule()->Superposer().SetVerticalFlip(m_vertFlip);
  // The current frame comes again, through the flip or not.
  m_session->ShowAgain();
}

void TGrabForm::ImagetteGaucheActionExecute() {
  m_pictureAtLeft = !m_pictureAtLeft;
  Prefs.PictureAtLeft = m_pictureAtLeft;
  ApplyPictureSide(m_pictureAtLeft);
  m_options->ShowPreferences(Prefs);
}

void TGrabForm::BmpActionExecute() {
  Prefs.ImageExtension = ExtensionBmp;
  m_options->ShowPreferences(Prefs);
  UpdateNextName();
}

void TGrabForm::JpegActionExecute() {
  Prefs.ImageExtension = ExtensionJpeg;
  m_options->ShowPreferences(Prefs);
  UpdateNextName();
}

void TGrabForm::PngActionExecute() {
  Prefs.ImageExtension = ExtensionPng;
  m_options->ShowPreferences(Prefs);
  UpdateNextName();
}

void TGrabForm::RatioNormalActionExecute() { chooseImageRatio(RatioNative); }

void TGrabForm::Ratio4x3ActionExecute() { chooseImageRatio(RatioForced4x3); }

void TGrabForm::Ratio16x9ActionExecute() { chooseImageRatio(RatioForced16x9); }

void TGrabForm::chooseImageRatio(ImageRatioChoice imageRatio) {
  Prefs.ImageRatio = imageRatio;
  m_options->ShowPreferences(Prefs);
  ApplyAspectRatio();
}

void TGrabForm::DeinterlaceActionExecute() {
  Prefs.DeinterlacePictures = !Prefs.DeinterlacePictures;
  cbDeinterlaceImage->setChecked(Prefs.DeinterlacePictures);
}

void TGrabForm::cbDeinterlaceImageClick() {
  Prefs.DeinterlacePictures = cbDeinterlaceImage->isChecked();
}
