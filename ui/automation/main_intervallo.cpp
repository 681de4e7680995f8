// Intervalometer runs: over a file or a disc track the session takes the pictures with the
// window as host; live, the window's countdown takes one at each interval.
#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "core/desktop/Dialogs.h"
#include "core/desktop/ShellServices.h"
#include "core/settings/PSFunctions.h"
#include "core/settings/Preferences.h"
#include "core/sources/FlagWait.h"
#include "core/sources/ProgramFlags.h"
#include "core/text/restext.h"
#include "ui/panels/Erreur_unit.h"
#include "ui/panels/aproposUnit.h"
#include "ui/panels/intervallo.h"
#include "ui/panels/optionsunit.h"
#include "ui/session/IntervalloFileRun.h"
#include "ui/window/main.h"

// --- Intervalometer ------------------------------------------------------------------------------

TGrabForm::IntervalloRunKind TGrabForm::intervalloRunKind() const {
  // An empty source, like any kind not listed, falls through to None.
  switch (m_session->CurrentSource()->Kind()) {
    case SourceKind::File:
      return IntervalloRunKind::File;
    case SourceKind::Disc:
      return IntervalloRunKind::Disc;
    case SourceKind::Capture:
      return IntervalloRunKind::Capture;
    case SourceKind::Empty:
      break;
  }
  return IntervalloRunKind::None;
}

void TGrabForm::UpdateIntervallo() {
  // Before buildAutomation has made the panel there is nothing to update.
  if (isTornDown() || !m_intervalloFrame) return;
  Tintervalloframe* panel = m_intervalloFrame;
  const int value = panel->Value();
  const int unit = panel->Unit();
  m_intervallo.SetInterval(value, unit, m_session->CurrentSource()->FrameDuration);

  QString state = restext::IntervalloState;
  // The %d is filled first with the number, and the remaining %s takes the unit's text; for a
  // value of 5 the line shows 5 and then the unit's text.
  state.replace(QLatin1String("%d"), QString::number(value));
  intervallolab->setText(restext::FillPercentS(state, {panel->UnitText(unit)}));
  // The count is hidden here and shown again below only when a file or a disc gives a known number
  // of pictures.
  panel->HideCount();

  const IntervalloRunKind kind = intervalloRunKind();
  if (kind == IntervalloRunKind::File || kind == IntervalloRunKind::Disc) {
    // Refreshed first so that FixRun starts from the current play time, duration and track.
    m_session->Refresh();
    const TGrabPosition& now = *m_session->CurrentPosition();
    m_intervallo.FixRun(now.PlayTime(), now.PlayDuration(), now.PlayTrack());
    panel->ShowCount(m_intervallo.PicturesToTake);
  }
}

void TGrabForm::IntervalloGoActionExecute() {
  if (isTornDown()) return;
  Tintervalloframe* panel = m_intervalloFrame;
  // The switch has already changed when this runs: if it is now off, the press means stop.
  if (!panel->SwitchedOn()) {  // stop
    // Raising the flag is what ends a file run, because the host's Stopped reads it between
    // pictures; the live timer and the countdown are stopped directly.
    RaiseFlag(StopRequested);
    m_intervallo.StopTimer();
    panel->StopCountdown();
    panel->LockSettings(false);
    return;
  }
  // A file run lets events run, so the switch can fire again in the middle of one.
  if (m_intervalloRunning) return;  // a file run is going already

  intervallolab->show();
  StopRequested = false;
  panel->LockSettings(true);
  const IntervalloRunKind kind = intervalloRunKind();
  if (kind == IntervalloRunKind::Capture) {
    // Live: the countdown timer does the rest, until the run is switched off.
    UpdateIntervallo();
    // StartCountdown may give a first count to show; the timer is armed in either case.
    int64_t firstCount = 0;
    if (m_intervallo.StartCountdown(&firstCount)) panel->ShowCount(firstCount);
    armIntervalloTimer();
    return;
  }

  // Taken before the run, so that a source loaded meanwhile can be told apart afterwards.
  const uint64_t source = m_session->SourceSerial();
  if (kind == IntervalloRunKind::File || kind == IntervalloRunKind::Disc) {
    runIntervalloOverFile();
    // The run lets events run, so the window may have been closed during it.
    if (isTornDown()) return;
  }
  panel->SetSwitch(false);
  panel->LockSettings(false);
  UpdateIntervallo();
  // A source loaded during the run stays where the user put it.
  if (m_session->SourceSerial() == source) m_session->Move(Session::Step::Home);
}

namespace {

// The window as the file run's host: it saves as the save command does and shows the count.
class WindowRunHost : public IntervalloRunHost {
 public:
  WindowRunHost(TGrabForm& window, Tintervalloframe& panel) : m_window(window), m_panel(panel) {}
  void SavePicture() override { m_window.SavePicture(); }
  void ShowPicturesLeft(int64_t count) override {
    if (!m_window.isTornDown()) m_panel.SetCount(count);
  }
  void LetEventsRun() override { QCoreApplication::processEvents(); }
  // Reports a stop either when one was asked for or when the window is being torn down, so a run
  // over a file ends with the window.
  bool Stopped() const override { return StopRequested || m_window.isTornDown(); }

 private:
  TGrabForm& m_window;
  Tintervalloframe& m_panel;
};

}  // namespace

void TGrabForm::runIntervalloOverFile() {
  // The flag stays set for the whole run and blocks a second start. Playback is paused first, so
  // the count is fixed from a still position.
  m_intervalloRunning = true;
  m_session->Pause();
  UpdateIntervallo();
  WindowRunHost host(*this, *m_intervalloFrame);
  const bool sameSource = RunIntervalloOverFile(*m_session, m_intervallo, host);
  m_intervalloRunning = false;
  // The volume is set again only if the run ended on the source it started with.
  if (sameSource) applySoundVolume();
}

void TGrabForm::armIntervalloTimer() {
  if (!m_intervallo.TimerActive()) {
    m_intervalloFrame->StopCountdown();
    return;
  }
  // The wait is the next tick's time less now, held between 0 and the largest int: a next tick at
  // 10500 ms with now at 10200 ms waits 300 ms, and a tick already past waits 0.
  const int64_t waitMs = m_intervallo.NextTickMs() - m_intervalloClock.NowMs();
  m_intervalloFrame->ArmCountdown(
      int(std::clamp<int64_t>(waitMs, 0, std::numeric_limits<int>::max())));
}

void TGrabForm::intervalloframe1chronoTimer() {
  if (isTornDown()) return;
  // The tick decides what to do and calls back through these actions for the count, the beep and
  // the picture.
  TIntervalloLogic::TickActions actions;
  actions.showCount = [this](int64_t count) { m_intervalloFrame->SetCount(count); };
  actions.playSound = [this](const QString& name) {
    if (shell()) shell()->PlaySound(name);
  };
  actions.takePicture = [this] {
    // The beep lets the window run: Esc or a close during it means no picture.
    if (isTornDown() || StopRequested) return;
    SnapPicture();
    // Saved only if taking the picture left the window open.
    if (!isTornDown()) SavePicture();
  };
  m_intervallo.Tick(actions, Prefs.BeepOn, StopRequested);
  // Armed again after each tick; when the logic has stopped its timer, this stops the countdown
  // instead.
  if (!isTornDown()) armIntervalloTimer();
}

void TGrabForm::IntervalloShowActionExecute() {
  if (isTornDown() || !m_session->SourceReady()) return;
  Tintervalloframe* panel = m_intervalloFrame;
  // A second press hides the panel and its label again.
  if (!intervalloframe1->isHidden()) {
    intervalloframe1->hide();
    intervallolab->hide();
    SyncActionStates();
    return;
  }
  intervalloframe1->show();
  intervalloframe1->raise();
  switch (intervalloRunKind()) {
    case IntervalloRunKind::File:
    case IntervalloRunKind::Disc:
      UpdateIntervallo();
      // The beep box is offered only for a live capture, where each picture is taken on a beep.
      panel->ShowBeepBox(false);
      break;
    case IntervalloRunKind::Capture:
      panel->HideCount();
      panel->ShowBeepBox(true);
      break;
    case IntervalloRunKind::None:
      break;
  }
  SyncActionStates();
}

void TGrabForm::BeepActionExecute() {
  // The beep can be switched only while the panel is on screen.
  if (isTornDown() || intervalloframe1->isHidden()) return;
  Prefs.BeepOn = !Prefs.BeepOn;
  showIntervalloSettings();
}

void TGrabForm::showIntervalloSettings() {
  m_intervalloFrame->ShowSettings(Prefs.IntervalloValue, Prefs.IntervalloUnit, Prefs.BeepOn);
  // Read back from the field, which may hold a value other than the one it was given.
  Prefs.IntervalloValue = m_intervalloFrame->Value();  // as the field keeps it
}
