// Command lists from the command line or a file: the window starts them on the session and is
// their host (it loads, asks about existing files and shows the preferences that changed).
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include <sys/stat.h>

#include "core/desktop/Dialogs.h"
#include "core/desktop/ShellServices.h"
#include "core/settings/PSFunctions.h"
#include "core/settings/Preferences.h"
#include "core/sources/FlagWait.h"
#include "core/sources/GrabFile.h"
#include "core/sources/ProgramFlags.h"
#include "core/sources/ReadableFile.h"
#include "core/sources/TimingTrace.h"
#include "core/text/restext.h"
#include "ui/UiLog.h"
#include "ui/panels/Erreur_unit.h"
#include "ui/panels/aproposUnit.h"
#include "ui/panels/intervallo.h"
#include "ui/panels/optionsunit.h"
#include "ui/window/main.h"

// --- Command lists -------------------------------------------------------------------------------

void TGrabForm::ParseCommandLine(const QStringList& arguments) {
  m_pendingList = ::ParseCommandLine(arguments);
  m_listFromCommandLine = true;
}

void TGrabForm::FormActivate() {
  if (isTornDown()) return;
  StopRequested = false;
  // Taken out at once: after the run, however it ends, no list is pending.
  TparamList list = std::move(m_pendingList);
  m_pendingList.clear();
  if (list.empty()) return;
  TraceMark("command list starts");

  const std::weak_ptr<void> alive = aliveToken();
  bool quit = false;
  ++m_listDepth;
  try {
    CommandList run(*m_session, *this);
    quit = run.Run(list);
  } catch (const std::exception& error) {
    // The rest of the list is skipped; a quit asked before still closes the window.
    LogCaughtException(lcUi, "command list");
    // A box nobody can close would hold an unattended run (and its quit) for ever.
    if (!alive.expired() && UnattendedRun())
      reportUnattendedFailure(QString::fromLocal8Bit(error.what()));
    else if (!alive.expired() && dialogs())
      dialogs()->ShowErrorBox(QString::fromLocal8Bit(error.what()));
  }
  --m_listDepth;
  // A list runs unattended (often without a display): its quit asks nothing, so the settings
  // it changed are kept only when saving on quit is on.
  if (quit && !isTornDown()) {
    const bool hidden = m_hiddenMode;
    TraceMark("quit starts");
    closeWithoutQuestions();
    TraceMark("window closed");
    if (hidden) QCoreApplication::quit();  // a hidden window's close does not end the program
  }
}

void TGrabForm::reportUnattendedFailure(const QString& text, bool onPanel) {
  ++m_unattendedFailures;
  if (onPanel) ShowError(text, false);
  std::fprintf(stderr, "%s: %s\n", qPrintable(restext::ProductName.toLower()),
               qPrintable(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" "))));
  std::fflush(stderr);
}

void TGrabForm::ReportNothingGrabbed() {
  QString text;
  if (!m_failedLoad.isEmpty())
    text = restext::FillPercentS(restext::NothingGrabbedFailedLoad, {m_failedLoad});
  else if (m_session->CurrentSource()->Kind() == SourceKind::Empty)
    text = restext::NothingGrabbedNoVideo;
  else
    text = restext::FillPercentS(restext::NothingGrabbedNoFrame, {m_session->CurrentSource()->Description});
  // The panel keeps the failed load's own message, which says why.
  if (UnattendedRun())
    reportUnattendedFailure(text, m_failedLoad.isEmpty());
  else if (m_failedLoad.isEmpty())
    ShowError(text, false);  // said where the user looks, without stopping the list
  else
    qCInfo(lcUi).noquote() << text;  // the user has just read why on the panel
}

void TGrabForm::OuvrirListeActionExecute() {
  if (isTornDown() || !dialogs()) return;
  const QString file =
      dialogs()->AskOpenFile(restext::OpenListTitle, QString(), restext::OpenListFilter);
  if (file.isEmpty() || isTornDown()) return;
  SetPendingCommandList(NewCommandListFromFile(file));
  FormActivate();
}

void TGrabForm::ReportFailure(const QString& text) {
  if (UnattendedRun())
    reportUnattendedFailure(text);
  else
    ShowError(text, false);
}

void TGrabForm::PreferencesChanged() {
  if (isTornDown()) return;
  m_options->ShowPreferences(Prefs);
  {
    const QSignalBlocker quiet(cbDeinterlaceImage);
    cbDeinterlaceImage->setChecked(Prefs.DeinterlacePictures);
  }
  // The video surface shows the aspect chosen.
  layoutForFrame(m_session->GrabbedFrameSize());
}

void TGrabForm::SetVerticalFlip(bool on) {
  if (on != m_vertFlip) VertFlipAction->Execute();
}

void TGrabForm::StartIntervallo(bool intervalGiven) {
  if (isTornDown()) return;
  if (intervalGiven) {
    showIntervalloSettings();
    UpdateIntervallo();
  }
  m_intervalloFrame->SetSwitch(true);
  IntervalloGoAction->Execute();
}

void TGrabForm::Wait(int ms) {
  const std::weak_ptr<void> alive = aliveToken();
  WaitUntil([&] { return StopRequested.load() || alive.expired(); }, ms);
}

bool TGrabForm::Stopped() const { return StopRequested || isTornDown(); }
