// Position display and navigation: the refresh of timecode, slider and duration, the commands that
// move through the source, the slider and the timecode edit, the navigation bars, the sound and
// full screen.
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "core/graph/GraphModule.h"
#include "core/settings/Preferences.h"
#include "core/sources/grabcapture.h"
#include "core/text/restext.h"
#include "ui/UiLog.h"
#include "ui/nav/nav_CD.h"
#include "ui/nav/nav_capture.h"
#include "ui/nav/nav_file.h"
#include "ui/nav/nav_vide.h"
#include "ui/widgets/NeedleGauge.h"
#include "ui/widgets/VideoWidget.h"
#include "ui/window/main.h"

namespace {

// The tape's transport modes a capture source reports.
constexpr int TransportPlay = 4296;
constexpr int TransportStop = 4297;
constexpr int TransportFreeze = 4298;

// What the slider, the timecode edit and the full-screen video tell the window.
class NavigationHooks : public QObject {
 public:
  NavigationHooks(TGrabForm* form, QSlider* slider, QLineEdit* timecode, QWidget* video)
      : QObject(form), m_form(form), m_slider(slider), m_timecode(timecode), m_video(video) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    TGrabForm& form = *m_form;
    if (watched == m_slider) {
      // Any press on the slider (handle or track) holds the display; the release seeks to
      // where the slider then stands.
      if (event->type() == QEvent::MouseButtonPress) form.tbMouseDown();
      if (event->type() == QEvent::MouseButtonRelease) form.tbMouseUp();
    } else if (watched == m_timecode) {
      // The field has the keyboard from start-up: a click in it is what says the user edits it.
      if (event->type() == QEvent::MouseButtonPress) form.beginTimecodeEdit();
      // Entering and leaving by the user's own moves only: not when another program or a menu
      // takes the keyboard for a while.
      if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
          if (event->type() == QEvent::FocusIn)
            form.CurrentEditEnter();
          else
            form.CurrentEditExit();
        }
      }
    } else if (watched == m_video && event->type() == QEvent::KeyPress && m_video->isWindow()) {
      // In full screen the video is a window of its own: its keys follow the same rule.
      return form.RunCommandKey(static_cast<QKeyEvent*>(event));
    }
    return false;
  }

 private:
  TGrabForm* m_form;
  QSlider* m_slider;
  QLineEdit* m_timecode;
  QWidget* m_video;
};

}  // namespace

// --- Bars and connections ------------------------------------------------------------------------

void TGrabForm::buildNavigationBars() {
  ActionBinding glyph;  // the bar's own picture and hint; enabled with the command
  glyph.showCaption = false;
  glyph.showIcon = false;
  ActionBinding caption;  // a text button showing the command's caption
  caption.showIcon = false;

  m_navFile = new Tnav_fileframe(nav_fileframe1);
  m_navFile->ApplyEnglishTexts();
  BindButtonToAction(m_navFile->ReculeTrackBtn, ReculetrackAction, glyph);
  BindButtonToAction(m_navFile->ReculeHighBtn, ReculeHighAction, glyph);
  BindButtonToAction(m_navFile->ReculeMediumBtn, ReculeMediumAction, glyph);
  BindButtonToAction(m_navFile->ReculeLowBtn, ReculeLowAction, glyph);
  BindButtonToAction(m_navFile->PlayBtn, TogglePlayAction, caption);
  // This one runs the step handler itself, whatever the command's state.
  connect(m_navFile->AvanceLowBtn, &QToolButton::clicked, this, &TGrabForm::AvanceLowActionExecute);
  BindButtonToAction(m_navFile->AvanceMediumBtn, AvanceMediumAction, glyph);
  BindButtonToAction(m_navFile->AvanceHighBtn, AvancehighAction, glyph);
  BindButtonToAction(m_navFile->AvanceTrackBtn, AvanceTrackAction, glyph);

  m_navCD = new Tnav_CDframe(nav_CDframe1);
  m_navCD->ApplyEnglishTexts();
  BindButtonToAction(m_navCD->ReculeTrackBtn, ReculetrackAction, glyph);
  BindButtonToAction(m_navCD->ReculeHighBtn, ReculeHighAction, glyph);
  BindButtonToAction(m_navCD->ReculeMediumBtn, ReculeMediumAction, glyph);
  BindButtonToAction(m_navCD->ReculeLowBtn, ReculeLowAction, glyph);
  BindButtonToAction(m_navCD->PlayBtn, TogglePlayAction, caption);
  BindButtonToAction(m_navCD->AvanceLowBtn, AvanceLowAction, glyph);
  BindButtonToAction(m_navCD->AvanceMediumBtn, AvanceMediumAction, glyph);
  BindButtonToAction(m_navCD->AvanceHighBtn, AvancehighAction, glyph);
  BindButtonToAction(m_navCD->AvanceTrackBtn, AvanceTrackAction, glyph);

  m_navCapture = new Tnav_captureframe(nav_captureframe1);
  m_navCapture->ApplyEnglishTexts();
  BindButtonToAction(m_navCapture->ReculemediumBtn, ReculeMediumAction, glyph);
  BindButtonToAction(m_navCapture->ReculeLowBtn, ReculeLowAction, glyph);
  // The tape buttons keep their short captions ("Play", "Pause", "Stop").
  BindButtonToAction(m_navCapture->PlayBtn, VCRPlayAction, glyph);
  BindButtonToAction(m_navCapture->PauseBtn, VCRPauseAction, glyph);
  BindButtonToAction(m_navCapture->StopBtn, VCRStopAction, glyph);
  BindButtonToAction(m_navCapture->AvanceLowBtn, AvanceLowAction, glyph);
  BindButtonToAction(m_navCapture->AvancemediumBtn, AvanceMediumAction, glyph);

  m_navVide = new Tnav_videframe(nav_videframe1);
}

void TGrabForm::connectNavigationControls() {
  connect(Timer1, &QTimer::timeout, this, &TGrabForm::Timer1Timer);
  auto* hooks = new NavigationHooks(this, tb, CurrentEdit, VideoWindow1);
  tb->installEventFilter(hooks);
  CurrentEdit->installEventFilter(hooks);
  VideoWindow1->installEventFilter(hooks);
  connect(CurrentEdit, &QLineEdit::returnPressed, this,
          [this] { CurrentEditKeyPress(Qt::Key_Return); });
  // Typed, pasted or deleted by the user (not set by the program).
  connect(CurrentEdit, &QLineEdit::textEdited, this, &TGrabForm::beginTimecodeEdit);
  connect(cbMuteVideo, &QCheckBox::toggled, this, &TGrabForm::cbMuteVideoClick);
}

// --- Refresh -------------------------------------------------------------------------------------

void TGrabForm::Timer1Timer() {
  if (isTornDown()) return;
  m_session->Refresh();
  // Shown even when nothing changed: an edit that just ended gives the field back.
  showPosition(m_session->Reading());
  if (auto* capture = dynamic_cast<TGrabCapture*>(m_session->CurrentSource()))
    ApplyTransportMode(capture->TransportMode);
}

void TGrabForm::showPosition(const PositionReading& reading) {
  // What the user is typing stays until Return, Escape or leaving the field.
  if (!m_editingTimecode && CurrentEdit->text() != reading.Timecode)
    CurrentEdit->setText(reading.Timecode);
  // The user's hand on the slider holds it.
  if (!tb->isSliderDown()) tb->setValue(int(reading.Progress));
  if (DureeLab->text() != reading.Duration) DureeLab->setText(reading.Duration);
  showPlayCommand(reading.Playing);
}

void TGrabForm::ApplyTransportMode(int transportMode) {
  VCRPlayAction->setEnabled(transportMode != TransportPlay);
  VCRPauseAction->setEnabled(transportMode != TransportFreeze);
  VCRStopAction->setEnabled(transportMode != TransportStop);
}

// --- Navigation commands -------------------------------------------------------------------------

#define PICTOREL_NAV_COMMAND(Handler, Where) \
  void TGrabForm::Handler() {                  \
    if (isTornDown()) return;                  \
    m_session->Move(Session::Step::Where);     \
  }

PICTOREL_NAV_COMMAND(ReculeHomeActionExecute, Home)
PICTOREL_NAV_COMMAND(AvanceEndActionExecute, End)
PICTOREL_NAV_COMMAND(ReculeLowActionExecute, BackFrame)
PICTOREL_NAV_COMMAND(AvanceLowActionExecute, ForwardFrame)
PICTOREL_NAV_COMMAND(ReculeMediumActionExecute, BackSecond)
PICTOREL_NAV_COMMAND(AvanceMediumActionExecute, ForwardSecond)
PICTOREL_NAV_COMMAND(ReculeHighActionExecute, BackMinute)
PICTOREL_NAV_COMMAND(AvancehighActionExecute, ForwardMinute)
PICTOREL_NAV_COMMAND(ReculetrackActionExecute, BackTrack)  // the result says nothing here
PICTOREL_NAV_COMMAND(AvanceTrackActionExecute, ForwardTrack)

#undef PICTOREL_NAV_COMMAND

void TGrabForm::TogglePlayActionExecute() {
  if (isTornDown()) return;
  // The refresh runs while the video plays; paused, the session's reading is the display.
  if (m_session->TogglePlay()) Timer1->start();
}

void TGrabForm::watchGraphEnd() {
  if (!m_graphModule) return;
  MediaGraph& fg = m_graphModule->fg();
  // The graph module's own handler keeps running; this window may go before the module does.
  fg.OnComplete = [previous = std::move(fg.OnComplete), self = QPointer<TGrabForm>(this)] {
    if (previous) previous();
    if (self) self->videoEnded();
  };
}

void TGrabForm::videoEnded() {
  if (isTornDown()) return;
  m_session->VideoEnded();
}

void TGrabForm::showPlayCommand(bool playing) {
  if (m_playCommandShown == int(playing)) return;  // every refresh comes here
  m_playCommandShown = int(playing);
  const QString& text = playing ? restext::CmdPause : restext::CmdPlay;
  TogglePlayAction->setText(text);
  TogglePlayAction->SetHint(text);
  TogglePlayAction->setIcon(
      style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

void TGrabForm::VCRPlayActionExecute() {
  if (isTornDown()) return;
  m_session->Play();
  Timer1->start();
  VCRPauseAction->setEnabled(true);
  VCRPlayAction->setEnabled(false);
  VCRStopAction->setEnabled(true);
}

void TGrabForm::VCRPauseActionExecute() {
  if (isTornDown()) return;
  m_session->Pause();
  VCRPauseAction->setEnabled(false);
  VCRPlayAction->setEnabled(true);
  VCRStopAction->setEnabled(true);
}

void TGrabForm::VCRStopActionExecute() {
  if (isTornDown()) return;
  VCRPauseAction->setEnabled(true);
  VCRPlayAction->setEnabled(true);
  VCRStopAction->setEnabled(false);
  m_session->Stop();
}

// --- Slider and timecode edit --------------------------------------------------------------------

void TGrabForm::tbMouseDown() { Timer1->stop(); }

void TGrabForm::tbMouseUp() {
  if (isTornDown()) return;
  m_session->GoToProgress(tb->value());
  Timer1->start();
}

void TGrabForm::CurrentEditEnter() { Timer1->stop(); }

void TGrabForm::beginTimecodeEdit() { m_editingTimecode = true; }

void TGrabForm::cancelTimecodeEdit() {
  if (!m_editingTimecode) return;
  m_editingTimecode = false;
  Timer1Timer();  // the field shows the position again
}

void TGrabForm::CurrentEditKeyPress(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  m_editingTimecode = false;
  if (isTornDown()) return;
  // A timecode that cannot be used leaves the video where it is.
  if (!m_session->GoTo(CurrentEdit->text())) {
    Timer1Timer();  // the field shows the position again
    return;
  }
  // A tape's shuttle moves with the refresh, and a live source always shows its time.
  if (m_session->CurrentSource()->Kind() == SourceKind::Capture) Timer1->start();
}

void TGrabForm::CurrentEditExit() {
  m_editingTimecode = false;
  if (CurrentEdit->text().isEmpty()) {
    Timer1Timer();
    return;
  }
  // On a tape the text is the moving reading unless the user typed: sending the tape to it would
  // end a shuttle under way where the tape happens to be.
  if (m_session->CurrentSource()->Kind() == SourceKind::Capture && !CurrentEdit->isModified()) return;
  CurrentEditKeyPress(Qt::Key_Return);
}

void TGrabForm::SeekFromScene(int64_t value) {
  // Called from the scene scan's thread as well: the window's objects are touched on its own.
  QMetaObject::invokeMethod(
      this,
      [this, value] {
        if (isTornDown()) return;
        m_session->GoToProgress(value);
        Timer1->start();
      },
      Qt::QueuedConnection);
}

// --- Sound ---------------------------------------------------------------------------------------

void TGrabForm::applySoundVolume() {
  if (isTornDown()) return;
  m_session->CurrentSource()->SetVolume(Prefs.MuteSound ? 0 : Prefs.SoundVolume * 100);
}

void TGrabForm::incVolumeActionExecute() {
  Prefs.SoundVolume = std::clamp(Prefs.SoundVolume + 10, 0, 100);
  GaugeVolume->SetProgress(Prefs.SoundVolume);
  applySoundVolume();
}

void TGrabForm::decVolumeActionExecute() {
  Prefs.SoundVolume = std::clamp(Prefs.SoundVolume - 10, 0, 100);
  GaugeVolume->SetProgress(Prefs.SoundVolume);
  applySoundVolume();
}

void TGrabForm::cbMuteVideoClick() {
  Prefs.MuteSound = cbMuteVideo->isChecked();
  applySoundVolume();
}

void TGrabForm::MuteActionExecute() {
  Prefs.MuteSound = !Prefs.MuteSound;
  // The box runs cbMuteVideoClick when its state changes; when it already showed the new state,
  // the sound follows all the same.
  if (cbMuteVideo->isChecked() != Prefs.MuteSound)
    cbMuteVideo->setChecked(Prefs.MuteSound);
  else
    cbMuteVideoClick();
}

// --- Full screen ---------------------------------------------------------------------------------

bool TGrabForm::IsFullscreen() const { return VideoWindow1->isWindow(); }

void TGrabForm::placeVideoSurface(const QRect& place) {
  // In full screen the video keeps the screen; it takes this place when it comes back.
  if (IsFullscreen())
    m_videoPlace = place;
  else
    VideoWindow1->setGeometry(place);
}

void TGrabForm::setFullscreen(bool on) {
  if (on == IsFullscreen()) return;
  if (on) {
    m_videoPlace = VideoWindow1->geometry();
    // Its own window, above every other, over the whole screen.
    VideoWindow1->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    VideoWindow1->setFocusPolicy(Qt::StrongFocus);
    VideoWindow1->showFullScreen();
    VideoWindow1->activateWindow();
    VideoWindow1->setFocus(Qt::OtherFocusReason);
  } else {
    // The full-screen state outlives the flags: left set, the next showFullScreen would find
    // nothing to change and show a small frameless window instead.
    VideoWindow1->setWindowState(Qt::WindowNoState);
    VideoWindow1->setWindowFlags(Qt::Widget);
    VideoWindow1->setFocusPolicy(Qt::NoFocus);
    VideoWindow1->setGeometry(m_videoPlace);
    VideoWindow1->show();
    activateWindow();
  }
}

void TGrabForm::FullscreenActionExecute() {
  setFullscreen(!IsFullscreen());
  FullscreenAction->setText(IsFullscreen() ? restext::CmdQuitFullscreen : restext::CmdFullscreen);
}
