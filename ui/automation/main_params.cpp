// Command lists from the command line or a file, run one command at a time on the window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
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

namespace {

// A pattern without wildcards names one entry. When that entry is there but is nothing the search
// gives (a folder, a pipe, a device, a dangling or looping link), finding nothing would pass over
// the user's mistake in silence.
bool namesUnloadableEntry(const QString& pattern) {
  const QString name = pattern.mid(pattern.lastIndexOf(u'/') + 1);
  if (name.isEmpty() || name.contains(u'*') || name.contains(u'?') || pattern.contains(QChar(0)))
    return false;
  struct stat info;
  if (::lstat(QFile::encodeName(pattern).constData(), &info) != 0) return false;
  return !fileReadProblem(pattern).isEmpty();
}

}  // namespace

struct TGrabForm::CommandListRun {
  TFileSearch search;      // the search of the last F, continued by "+"
  size_t searchIndex = 0;  // where that F stands in the list
  bool searchStarted = false;
  bool quit = false;
};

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
  CommandListRun run;
  ++m_listDepth;
  try {
    for (size_t i = 0; i < list.size(); ++i) {
      if (StopRequested || alive.expired()) break;
      runCommand(list[i], i, run);
    }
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
  if (run.quit && !isTornDown()) {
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

void TGrabForm::reportNothingGrabbed() {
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

void TGrabForm::switchCheckBox(QAbstractButton* box, QChar prefix) {
  const bool on = box->isChecked();
  if (prefix == u'+' && !on)
    box->setChecked(true);
  else if (prefix == u'-' && on)
    box->setChecked(false);
  else if (prefix == u'/')
    box->setChecked(!on);
}

void TGrabForm::runCommand(const TparamObject& command, size_t& index, CommandListRun& run) {
  const QString& argument = command.Argument;
  const QChar prefix = command.Prefix;
  // Whether a switch command changes a setting that is `on` now.
  const auto flips = [prefix](bool on) {
    return prefix == u'/' || (prefix == u'+' && !on) || (prefix == u'-' && on);
  };
  switch (command.Letter.unicode()) {
    case u'F': {
      if (prefix == OpenFilePrefix) {  // a file named alone on the command line
        LoadVideoFile(argument);
        break;
      }
      run.searchIndex = index;
      run.searchStarted = true;
      const QString found = run.search.FindFirst(argument);
      if (!found.isEmpty())
        LoadVideoFile(found);
      else if (namesUnloadableEntry(argument))
        LoadVideoFile(argument);  // which says what is wrong with it
      break;
    }
    case u'+': {
      const QString next = run.searchStarted ? run.search.FindNext() : QString();
      if (next.isEmpty()) {
        run.search.Close();
        break;
      }
      LoadVideoFile(next);
      index = run.searchIndex;  // the commands after that F run again for this file
      break;
    }
    case u'G':
      TraceMark("grab starts");
      // Without a picture of this source, saving would write the last picture taken (of
      // another file) again under its old name.
      if (!SnapPicture()) {
        if (!isTornDown()) reportNothingGrabbed();
        break;
      }
      TraceMark("picture taken");
      if (!isTornDown()) SavePicture();
      TraceMark("picture saved");
      break;
    case u'P':
      m_session->CurrentPosition()->SetText(argument);
      m_session->CurrentSource()->SetPosition(*m_session->CurrentPosition(), true);
      if (!isTornDown()) Timer1Timer();
      break;
    case u'I': {
      struct UnitWord {
        const char* word;
        int unit;
      };
      // Tried in this order.
      static constexpr UnitWord words[] = {
          {"Frames", UnitFrames}, {"Seconds", UnitSeconds}, {"Minutes", UnitMinutes}};
      for (const UnitWord& w : words) {
        const QString word = QString::fromLatin1(w.word);
        if (!argument.endsWith(word, Qt::CaseInsensitive)) continue;
        m_intervalloFrame->setValue(StrToIntSafe(argument.left(argument.size() - word.size())));
        Prefs.IntervalloValue = m_intervalloFrame->RxSpinEdit7->value();
        m_intervalloFrame->cboxIntervallo->setCurrentIndex(w.unit);
        Prefs.IntervalloUnit = w.unit;
        UpdateIntervallo();
        break;
      }
      m_intervalloFrame->RxSwitch1->setChecked(true);
      IntervalloGoAction->Execute();
      break;
    }
    case u'B':
      BmpAction->Execute();
      break;
    case u'J':
      if (!argument.isEmpty()) m_options->TrackBar1->setValue(StrToIntSafe(argument));
      Prefs.JpegQuality = m_options->TrackBar1->value();
      JpegAction->Execute();
      break;
    case u'X':
      if (argument == QLatin1String("N"))
        RatioNormalAction->Execute();
      else if (argument == QLatin1String("4x3"))
        Ratio4x3Action->Execute();
      else if (argument == QLatin1String("16x9"))
        Ratio16x9Action->Execute();
      break;
    case u'N':
      m_session->SetNumberText(argument);
      AjouterNumeroAction->Execute();
      break;
    case u'T':
      AjouterTimecodeAction->Execute();
      break;
    case u'R':
      m_options->NomRacineEdit->setText(argument);
      Prefs.Root = argument;
      m_options->cbUtiliserNomVideo->setChecked(false);
      Prefs.UseVideoName = false;
      UpdateRoot();
      UpdateNextName();
      break;
    case u'S': {
      // An empty folder would send the pictures to the file system's root: ignored.
      if (argument.trimmed().isEmpty()) break;
      const QString folder = withTrailingSlash(QDir::cleanPath(QDir(argument).absolutePath()));
      // Said here, where the folder is named, rather than by every save that follows.
      if (const QString reason = createFolderReason(folder); !reason.isEmpty()) {
        const QString text = restext::FillPercentS(restext::FolderNotCreated, {folder, reason});
        if (UnattendedRun())
          reportUnattendedFailure(text);
        else
          ShowError(text, false);
      }
      Prefs.PicturesFolder = folder;
      m_options->deDossierSave->setText(folder);
      UpdateNextName();
      break;
    }
    case u'C':
      switchCheckBox(m_options->cbConfirm, prefix);
      break;
    case u'U':
      switchCheckBox(m_options->cbUtiliserNomVideo, prefix);
      break;
    case u'D':
      if (flips(Prefs.DeinterlacePictures)) DeinterlaceAction->Execute();
      break;
    case u'V':
      if (flips(VertFlipActionChecked())) VertFlipAction->Execute();
      break;
    case u'Z':
      switchCheckBox(m_options->cbPrefsQuittant, prefix);
      break;
    case u'W': {
      // The window goes on meanwhile, so Esc ends the wait and the list, and closing works.
      const int waitMs = StrToIntSafe(argument);
      const std::weak_ptr<void> alive = aliveToken();
      if (waitMs > 0) WaitUntil([&] { return StopRequested.load() || alive.expired(); }, waitMs);
      break;
    }
    case u'Q':
      run.quit = true;
      break;
    default:
      break;  // no such command
  }
}
