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

// The larger side is reduced, so that scaling (not cropping) gives the aspect.
Size forced43(int w, int h) {
  if (3LL * w < 4LL * h) return {w, int(3LL * w / 4)};
  if (4LL * h < 3LL * w) return {int(4LL * h / 3), h};
  return {w, h};
}

Size forced169(int w, int h) {
  if (9LL * w < 16LL * h) return {w, int(9LL * w / 16)};
  if (16LL * h < 9LL * w) return {int(16LL * h / 9), h};
  return {w, h};
}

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

// Draws `source` scaled into the whole of `destination` (24 bits per pixel). At its own size the
// picture is the frame itself, shared (copied only if written).
void drawScaled(const Bitmap& source, Bitmap& destination, int width, int height) {
  if (source.Width() == width && source.Height() == height &&
      source.PixelFormat() == Bitmap::Format::BGR24) {
    destination = source;
    return;
  }
  destination = Bitmap(width, height, Bitmap::Format::BGR24);
  QImage scaled = imageOf(source);
  if (scaled.width() != width || scaled.height() != height)
    scaled = scaled.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.format() != QImage::Format_BGR888)
    scaled = scaled.convertToFormat(QImage::Format_BGR888);
  for (int y = 0; y < height; ++y)
    std::memcpy(destination.MutableRow(y), scaled.constScanLine(y), size_t(width) * 3);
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
  if (isTornDown() || !CurrentSource || !FrameBitmap) return;
  int w = 0;
  int h = 0;
  // The plain source stands for an empty window: it has no frame to give.
  if (typeid(*CurrentSource) != typeid(TGrab)) {
    // The grab may wait for a frame still on its way; the window may close, or another source
    // be loaded, meanwhile.
    const uint64_t source = m_sourceSerial;
    // The position shown beside the picture is that of the frame taken.
    CurrentSource->GrabFrame(*FrameBitmap, CurrentPosition.get());
    if (isTornDown() || source != m_sourceSerial) return;
    w = std::max(0, FrameBitmap->Width());
    h = std::max(0, FrameBitmap->Height());
  }

  Size picture{w, h};
  QString aspectName = restext::AspectNative;
  if (Prefs.ImageRatio == RatioForced4x3) {
    picture = forced43(w, h);
    aspectName = restext::Aspect4x3;
  } else if (Prefs.ImageRatio == RatioForced16x9) {
    picture = forced169(w, h);
    aspectName = restext::Aspect16x9;
  }
  PictureWidth = picture.width;
  PictureHeight = picture.height;
  // No usable frame (a frame of one pixel's height can lose its height to 4:3): nothing to take.
  if (PictureWidth <= 0 || PictureHeight <= 0) {
    FrameBitmap->SetHeight(0);
    PictureWidth = VideoMaxWidth;
    PictureHeight = Prefs.ImageRatio == RatioForced16x9 ? 216 : VideoMaxHeight;
  }

  labTaille->setText(w > 0 && h > 0 ? QStringLiteral("%1 x %2  =>  %3 x %4 [%5]")
                                          .arg(w)
                                          .arg(h)
                                          .arg(PictureWidth)
                                          .arg(PictureHeight)
                                          .arg(aspectName)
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
  UpdateNextName();
  const uint64_t source = m_sourceSerial;
  ApplyAspectRatio();
  if (isTornDown() || source != m_sourceSerial) return false;  // see ApplyAspectRatio
  if (Prefs.DeinterlacePictures) {
    Deinterlace(*FrameBitmap, *DeinterlacedBitmap);
    *FrameBitmap = *DeinterlacedBitmap;
  }
  if (FrameBitmap->Height() <= 0 || FrameBitmap->Width() <= 0) return false;

  drawScaled(*FrameBitmap, *PictureBitmap, PictureWidth, PictureHeight);
  labImagetteTaille->setText(QStringLiteral("%1 x %2").arg(PictureWidth).arg(PictureHeight));

  const Size shown = fitInto(PictureWidth, PictureHeight, PictureMaxWidth, PictureMaxHeight);
  if (SourceReady) {
    Image->setPixmap(
        thumbnailOf(*PictureBitmap, QSize(shown.width, shown.height), Image->devicePixelRatioF()));
    SnapLab->setText(CurrentPosition->GetText());
    // The name carries the timecode of the frame taken, not of a display that may lag behind.
    if (Prefs.NameSuffixKind == SuffixTimecode) buildTimecodeNameFrom(SnapLab->text());
    PictureFileName = NextFileName;
    labsnapname->setText(QFileInfo(PictureFileName).fileName());
    setBackground(labsnapname, QPalette::Button, buttonFace());
    setHint(labsnapname, restext::PictureNotYetSaved);
  }

  Image->setGeometry(Image->x(), PictureBottom - shown.height, shown.width, shown.height);
  SnapLab->move(SnapLab->x(), Image->y() - 34);
  Bevel1->move(Bevel1->x(), Image->y() - 42);
  Bevel3->setGeometry(Image->geometry());

  // The picture taken is what the user wants to see: the side panels make way for it.
  if (m_optionsChecked)
    optionsActionExecute();
  else if (m_aproposChecked)
    ImagePanelActionExecute();

  labImagetteTaille->move(Bevel1->x(), Image->y() - 12);
  return SourceReady;
}

void TGrabForm::SavePicture() {
  if (isTornDown() || !SourceReady) return;
  // Nothing was taken yet: there is no picture to write.
  if (PictureBitmap->IsEmpty() || PictureFileName.isEmpty()) return;
  if (!(QFileInfo::exists(PictureFileName) && Prefs.ConfirmOverwrite)) {
    WritePictureFile();
    return;
  }
  if (UnattendedRun()) {
    // Nobody can answer: confirmation on means the file is kept, and the run's status says so.
    reportUnattendedFailure(restext::FillPercentS(restext::NotOverwritten, {PictureFileName}));
    return;
  }
  QString question = restext::OverwriteQuestion;
  question.replace(QLatin1String("%s"), PictureFileName);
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
      m_options->cbConfirm->setChecked(false);  // its handler turns the confirmation off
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
  if (isTornDown() || !SourceReady) return;
  // The format chosen now; the name (with its extension) is the one fixed by the snapshot.
  const PictureFormat format =
      Prefs.ImageExtension == ExtensionBmp ? PictureFormat::BMP : PictureFormat::JPEG;
  const PictureWriteResult written =
      ::WritePictureFile(*PictureBitmap, PictureFileName, format, Prefs.JpegQuality);
  if (!written) {
    // The picture stays in the panel, unsaved; the number does not move.
    if (UnattendedRun())
      reportUnattendedFailure(written.errorText);
    else if (dialogs())
      dialogs()->ShowErrorBox(written.errorText);
    return;
  }
  if (isTornDown()) return;
  setBackground(labsnapname, QPalette::Button, MoneyGreen);
  setHint(labsnapname, restext::PictureAlreadySaved);
  if (Prefs.NameSuffixKind == SuffixRunningNumber) {
    const QString next = numberAfterWrite(PictureCounter, Prefs.Digits);
    PictureCounter = StrToIntSafe(next);
    m_options->numEdit->setText(next);  // its change rebuilds the numbered name
  }
  UpdateNextName();
}

void TGrabForm::GrabActionExecute() {
  SnapPicture();
  SavePicture();
}

void TGrabForm::CopierActionExecute() {
  if (isTornDown() || !shell()) return;
  shell()->CopyPicture(*PictureBitmap);
}

void TGrabForm::ImageClick() {
  if (isTornDown() || SnapLab->text().isEmpty()) return;
  CurrentPosition->SetText(SnapLab->text());
  CurrentSource->SetPosition(*CurrentPosition, true);
  // Timecode and slider show where the video now stands.
  Timer1Timer();
}

void TGrabForm::VideoWindow1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift) {
  if (button == Qt::RightButton) return;  // the video's own menu
  SnapPicture();
  if (shift.testFlag(Qt::ShiftModifier)) SavePicture();
}

void TGrabForm::VertFlipActionExecute() {
  m_vertFlip = !m_vertFlip;
  if (isTornDown()) return;
  CurrentSource->GetPosition(*CurrentPosition);
  if (graphModule()) graphModule()->Superposer().SetVerticalFlip(m_vertFlip);
  // The current frame comes again, through the flip or not.
  CurrentSource->SetPosition(*CurrentPosition, true);
}

void TGrabForm::ImagetteGaucheActionExecute() {
  m_pictureAtLeft = !m_pictureAtLeft;
  Prefs.PictureAtLeft = m_pictureAtLeft;
  ApplyPictureSide(m_pictureAtLeft);
  const QSignalBlocker quiet(m_options->cbImagetteGauche);
  m_options->cbImagetteGauche->setChecked(m_pictureAtLeft);
}

void TGrabForm::BmpActionExecute() {
  Prefs.ImageExtension = ExtensionBmp;
  m_options->rgImageExtension->SetItemIndex(0);  // its handler hides the quality, renames
}

void TGrabForm::JpegActionExecute() {
  Prefs.ImageExtension = ExtensionJpeg;
  m_options->rgImageExtension->SetItemIndex(1);
}

namespace {
void selectQuietly(TRadioGroup* group, int index) {
  const QSignalBlocker quiet(group);
  group->SetItemIndex(index);
}
}  // namespace

void TGrabForm::RatioNormalActionExecute() {
  Prefs.ImageRatio = RatioNative;
  selectQuietly(m_options->rgImageRatio, 0);
  ApplyAspectRatio();
}

void TGrabForm::Ratio4x3ActionExecute() {
  Prefs.ImageRatio = RatioForced4x3;
  selectQuietly(m_options->rgImageRatio, 1);
  ApplyAspectRatio();
}

void TGrabForm::Ratio16x9ActionExecute() {
  Prefs.ImageRatio = RatioForced16x9;
  selectQuietly(m_options->rgImageRatio, 2);
  ApplyAspectRatio();
}

void TGrabForm::DeinterlaceActionExecute() {
  Prefs.DeinterlacePictures = !Prefs.DeinterlacePictures;
  cbDeinterlaceImage->setChecked(Prefs.DeinterlacePictures);
}

void TGrabForm::cbDeinterlaceImageClick() {
  Prefs.DeinterlacePictures = cbDeinterlaceImage->isChecked();
}
