// Intervalometer runs: pictures at a fixed interval over a file, or live with a countdown.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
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
#include "ui/window/main.h"

// --- Intervalometer ------------------------------------------------------------------------------

TGrabForm::IntervalloRunKind TGrabForm::intervalloRunKind() const {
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
  if (isTornDown() || !m_intervalloFrame) return;
  Tintervalloframe* panel = m_intervalloFrame;
  const int value = panel->RxSpinEdit7->value();
  const int unit = std::max(0, panel->cboxIntervallo->currentIndex());
  m_intervallo.SetInterval(value, unit, m_session->CurrentSource()->FrameDuration);

  QString state = restext::IntervalloState;
  state.replace(QLatin1String("%d"), QString::number(value));
  intervallolab->setText(restext::FillPercentS(state, {panel->cboxIntervallo->itemText(unit)}));
  panel->chronolab->hide();

  const IntervalloRunKind kind = intervalloRunKind();
  if (kind == IntervalloRunKind::File || kind == IntervalloRunKind::Disc) {
    m_session->CurrentSource()->GetPosition(*m_session->CurrentPosition());
    m_intervallo.FixRun(m_session->CurrentPosition()->PlayTime(), m_session->CurrentPosition()->PlayDuration(),
                        m_session->CurrentPosition()->PlayTrack());
    panel->chronolab->setText(QString::number(m_intervallo.PicturesToTake));
    panel->chronolab->show();
  }
}

void TGrabForm::IntervalloGoActionExecute() {
  if (isTornDown()) return;
  Tintervalloframe* panel = m_intervalloFrame;
  const auto enableFields = [panel](bool enabled) {
    panel->RxSpinEdit7->setEnabled(enabled);
    panel->cboxIntervallo->setEnabled(enabled);
  };

  if (!panel->RxSwitch1->isChecked()) {  // stop
    RaiseFlag(StopRequested);
    m_intervallo.StopTimer();
    panel->chrono->stop();
    enableFields(true);
    return;
  }
  if (m_intervalloRunning) return;  // a file run is going already

  intervallolab->show();
  StopRequested = false;
  enableFields(false);
  const IntervalloRunKind kind = intervalloRunKind();
  if (kind == IntervalloRunKind::Capture) {
    // Live: the countdown timer does the rest, until the run is switched off.
    UpdateIntervallo();
    int64_t firstCount = 0;
    if (m_intervallo.StartCountdown(&firstCount)) {
      panel->chronolab->setText(QString::number(firstCount));
      panel->chronolab->show();
    }
    armIntervalloTimer();
    return;
  }

  const uint64_t source = m_session->SourceSerial();
  if (kind == IntervalloRunKind::File || kind == IntervalloRunKind::Disc) {
    runIntervalloOverFile();
    if (isTornDown()) return;
  }
  panel->RxSwitch1->setChecked(false);
  enableFields(true);
  UpdateIntervallo();
  // A source loaded during the run stays where the user put it.
  if (m_session->SourceSerial() == source) m_session->CurrentSource()->ReculeHome();
}

void TGrabForm::runIntervalloOverFile() {
  Tintervalloframe* panel = m_intervalloFrame;
  const uint64_t source = m_session->SourceSerial();
  // The run works on the source it started with; a close or another load ends it.
  const auto sameSource = [this, source] { return !isTornDown() && m_session->SourceSerial() == source; };

  m_intervalloRunning = true;
  m_session->CurrentSource()->Pause();
  UpdateIntervallo();
  panel->chronolab->show();
  m_session->CurrentSource()->SetVolume(0);  // the run is silent

  for (int64_t k = 0; k < m_intervallo.PicturesToTake; ++k) {
    if (StopRequested) break;
    m_session->CurrentPosition()->SetPlayTime(m_intervallo.RunTime(k));
    // A disc run stays on the track it started on (the position may hold another meanwhile).
    if (intervalloRunKind() == IntervalloRunKind::Disc)
      m_session->CurrentPosition()->SetPlayTrack(m_intervallo.RunTrack);
    m_session->CurrentSource()->SetPosition(*m_session->CurrentPosition(), true);
    if (!sameSource()) break;
    Timer1Timer();
    SnapPicture();
    // Esc, the switch and the window's other events get their turn once per picture.
    QCoreApplication::processEvents();
    if (!sameSource() || StopRequested) break;  // the picture just taken is not saved
    m_intervallo.SecondsLeft -= 1;
    panel->chronolab->setText(QString::number(m_intervallo.SecondsLeft));
    SavePicture();
    if (!sameSource()) break;
  }
  m_intervalloRunning = false;
  if (!sameSource()) return;
  m_session->CurrentSource()->ReculeHome();
  Timer1Timer();
  applySoundVolume();
}

void TGrabForm::armIntervalloTimer() {
  QTimer* chrono = m_intervalloFrame->chrono;
  if (!m_intervallo.TimerActive()) {
    chrono->stop();
    return;
  }
  const int64_t waitMs = m_intervallo.NextTickMs() - m_intervalloClock.NowMs();
  chrono->start(int(std::clamp<int64_t>(waitMs, 0, std::numeric_limits<int>::max())));
}

void TGrabForm::intervalloframe1chronoTimer() {
  if (isTornDown()) return;
  TIntervalloLogic::TickActions actions;
  actions.showCount = [this](int64_t count) {
    m_intervalloFrame->chronolab->setText(QString::number(count));
  };
  actions.playSound = [this](const QString& name) {
    if (shell()) shell()->PlaySound(name);
  };
  actions.takePicture = [this] {
    // The beep lets the window run: Esc or a close during it means no picture.
    if (isTornDown() || StopRequested) return;
    SnapPicture();
    if (!isTornDown()) SavePicture();
  };
  m_intervallo.Tick(actions, Prefs.BeepOn, StopRequested);
  if (!isTornDown()) armIntervalloTimer();
}

void TGrabForm::IntervalloShowActionExecute() {
  if (isTornDown() || !m_session->SourceReady()) return;
  Tintervalloframe* panel = m_intervalloFrame;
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
      panel->cbBeep->hide();
      break;
    case IntervalloRunKind::Capture:
      panel->chronolab->hide();
      panel->cbBeep->show();
      break;
    case IntervalloRunKind::None:
      break;
  }
  SyncActionStates();
}

void TGrabForm::BeepActionExecute() {
  if (isTornDown() || intervalloframe1->isHidden()) return;
  QCheckBox* beep = m_intervalloFrame->cbBeep;
  beep->setChecked(!beep->isChecked());
  Prefs.BeepOn = beep->isChecked();
}
