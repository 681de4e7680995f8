// Source loading: the open dialog, paste and drop, the window's set-up after a load or for the
// empty source, and the report of a failed load on the error panel.
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "core/desktop/Dialogs.h"
#include "core/desktop/ShellServices.h"
#include "core/settings/Preferences.h"
#include "core/sources/FlagWait.h"
#include "core/sources/GrabFile.h"
#include "core/sources/ProgramFlags.h"
#include "core/sources/ReadableFile.h"
#include "core/sources/TimingTrace.h"
#include "core/sources/grabCD.h"
#include "core/text/restext.h"
#include "media/DSFunctions.h"
#include "ui/UiLog.h"
#include "ui/panels/Erreur_unit.h"
#include "ui/widgets/ClickFilter.h"
#include "ui/widgets/NeedleGauge.h"
#include "ui/widgets/VideoWidget.h"
#include "ui/widgets/WaitCursor.h"
#include "ui/window/main.h"

namespace {

// The longest path the clipboard's file list may hand over.
constexpr int MaxClipboardPathLength = 65531;

// The file's path with its extension replaced (or added when it has none).
QString changeFileExt(const QString& path, const QString& extension) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base = dot < 0 ? path : path.left(path.size() - (name.size() - dot));
  return base + extension;
}

QStringList localFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

// Files dragged from the desktop onto the window.
class DropHooks : public QObject {
 public:
  explicit DropHooks(TGrabForm* form) : QObject(form), m_form(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_form) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (localFiles(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (files.isEmpty()) return false;
        drop->acceptProposedAction();
        // The drop is released first: the desktop must not wait on the warning or the load.
        QTimer::singleShot(0, m_form, [form = m_form, files] { form->WMDROPFILES(files); });
        return true;
      }
      default:
        return false;
    }
  }

 private:
  TGrabForm* m_form;
};

}  // namespace

// --- Set-up --------------------------------------------------------------------------------------

void TGrabForm::connectLoadControls() {
  ClickFilter::install(EnCoursLab, [this] { EnCoursLabClick(); });
  ClickFilter::install(scnLab, [this] { scnLabClick(); });
  ClickFilter::install(srtlab, [this] { srtlabClick(); });
  installEventFilter(new DropHooks(this));
  // A dropped file list would otherwise land in the timecode as text.
  CurrentEdit->setAcceptDrops(false);
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) AppEvents1Activate();
          });
}

void TGrabForm::registerDropTarget() { setAcceptDrops(true); }

void TGrabForm::runStartupChecks() {
  // The checks ask the media framework: while it starts they wait for it.
  if (ExpectingGraphModule()) {
    m_startupChecksDue = true;
    return;
  }
  m_startupChecksDue = false;
  CheckPlatform([this](const QString& message, bool fatal) { ShowError(message, fatal); });
}

void TGrabForm::ExpectGraphModule() {
  if (m_graphModule) return;
  m_graphModuleExpected = true;
  EnCoursLab->setText(restext::PreparingDecoders);
}

void TGrabForm::SetGraphModule(GraphModule* graphModule) {
  m_graphModule = graphModule;
  watchGraphEnd();
  if (!m_graphModuleExpected || !graphModule || isTornDown()) return;
  m_graphModuleExpected = false;
  showSourceDescription();
  WakeWaiters();  // the loads that waited for it go on
  if (m_startupChecksDue) runStartupChecks();
}

bool TGrabForm::waitForGraphModule() {
  if (m_graphModule) return true;
  if (!m_graphModuleExpected) return false;
  qCInfo(lcUi) << "a load waits for the media framework";
  const std::weak_ptr<void> alive = aliveToken();
  const uint64_t abort = AbortCount.load();
  WaitUntil([&] { return alive.expired() || m_graphModule || AbortCount.load() != abort; });
  return !alive.expired() && m_graphModule;
}

void TGrabForm::ShowError(const QString& message, bool fatal) {
  // Under the full-screen video the message would wait unseen.
  if (FullscreenAction && IsFullscreen()) FullscreenAction->Execute();
  if (m_errorPanel) m_errorPanel->ShowError(message, fatal);
}

void TGrabForm::CloseError() {
  if (m_errorPanel)
    m_errorPanel->CloseError();
  else
    RaiseFlag(ErrorPanelClosed);
}

// --- Loaders -------------------------------------------------------------------------------------

bool TGrabForm::beginLoad(const QString& what) {
  if (isTornDown()) return false;
  if (!waitForGraphModule()) {
    if (!isTornDown() && !ExpectingGraphModule()) ReportLoadError(what, RenderUnexpectedFailure);
    return false;
  }
  // A playing source is paused first, and the play command reads "Play" again.
  m_session->Pause();
  m_session->Release();
  return true;
}

bool TGrabForm::renderNewSource(std::unique_ptr<TGrab> source,
                                std::unique_ptr<TGrabPosition> position, const QString& errorPrefix,
                                const QString& refusal) {
  TGrab* created = source.get();
  m_session->Install(std::move(source), std::move(position));
  const uint64_t serial = m_session->SourceSerial();
  setHint(EnCoursLab, restext::EnCoursLabHint);
  showHint(DureeLab, true);
  showHint(EnCoursLab, true);
  if (!refusal.isEmpty()) {
    // Failed like a load, so that it is emptied the same way, and a grab after it takes nothing.
    reportLoadFailure(errorPrefix + created->Description, refusal);
    return false;
  }

  const std::weak_ptr<void> alive = aliveToken();
  const uint8_t code = created->Render(VideoWindow1);
  // Rendering waits for the first frame with the window alive: closing it, emptying it or loading
  // another source meanwhile leaves nothing more to do here.
  if (alive.expired() || serial != m_session->SourceSerial()) return false;
  if (code != RenderOk) {
    ReportLoadError(errorPrefix + created->Description, code);
    return false;
  }

  m_session->MarkReady();
  m_failedLoad.clear();
  // The new source stands paused, whatever the command said before.
  showPlayCommand(false);
  ResetPicturePanel();
  UpdateRoot();
  UpdateNextName();
  return true;
}

void TGrabForm::showSourceBar(QFrame* bar) {
  bringBarToFront(bar);
  tb->show();
  fitToNewFrame();
}

void TGrabForm::fitToNewFrame() {
  // The new frame gives the video surface its size. The grab may wait for a frame still on its
  // way; the window may close, or another source be loaded, meanwhile.
  const uint64_t source = m_session->SourceSerial();
  m_session->GrabFrameSize();
  if (isTornDown() || source != m_session->SourceSerial()) return;
  ApplyAspectRatio();
}

void TGrabForm::LoadVideoFile(const QString& path) {
  TraceMark("load starts");
  // A disc image named as a file (on the command line, by the desktop, by a pattern) loads as
  // the disc menu loads it: its first track, on the disc bar.
  const QFileInfo named(path);
  const QString suffix = named.suffix().toLower();
  if ((suffix == QLatin1String("cue") || suffix == QLatin1String("iso")) && named.isFile()) {
    if (!graphModule() && !beginLoad(restext::PrefixDisc + path)) return;
    CDclick(path);
    return;
  }
  if (!beginLoad(restext::PrefixFile + path)) return;
  auto created = std::make_unique<TgrabFile>(path, *graphModule());
  TgrabFile* file = created.get();
  auto position = std::make_unique<TGrabFilePosition>(file, 0);
  if (!renderNewSource(std::move(created), std::move(position), restext::PrefixFile,
                       fileReadProblem(path)))
    return;

  scnLab->setVisible(QFileInfo(changeFileExt(path, QStringLiteral(".scn"))).isFile());
  srtlab->setVisible(QFileInfo(changeFileExt(path, QStringLiteral(".srt"))).isFile());
  ScnBtn->setEnabled(file->CanDetectScenes);
  showSourceBar(nav_fileframe1);
  TraceMark("loaded");
}

void TGrabForm::OuvrirFichierActionExecute() {
  if (!dialogs()) return;
  QString folder;
  if (auto* file = dynamic_cast<TgrabFile*>(m_session->CurrentSource()))
    folder = QFileInfo(file->FileName).absolutePath();
  const QString chosen = dialogs()->AskOpenFile(odFichier.Title, folder, odFichier.Filter);
  if (chosen.isEmpty() || isTornDown()) return;
  // Busy from the user's choice on, not while choosing.
  OverrideCursor hourglass(Qt::WaitCursor);
  LoadVideoFile(chosen);
}

void TGrabForm::PasteActionExecute() {
  if (!shell()) return;
  try {
    const QStringList files = shell()->ClipboardFiles();
    if (files.isEmpty()) {
      PasteBtn->setEnabled(false);
      return;
    }
    // The warning waits for the user: no hourglass over it.
    if (files.size() > 1 && dialogs()) dialogs()->Ask(restext::OnlyOneFile, {DialogButton::Ok});
    if (isTornDown()) return;
    OverrideCursor hourglass(Qt::WaitCursor);
    if (files.first().size() < MaxClipboardPathLength) LoadVideoFile(files.first());
  } catch (...) {
    // Whatever the clipboard held, the window stays as it was.
    LogCaughtException(lcUi, "pasting a file");
  }
}

void TGrabForm::WMDROPFILES(const QStringList& paths) {
  if (paths.isEmpty() || isTornDown()) return;
  if (paths.size() > 1 && dialogs()) dialogs()->Ask(restext::OnlyOneFile, {DialogButton::Ok});
  LoadVideoFile(paths.first());
}

void TGrabForm::AppEvents1Activate() {
  if (shell() && PasteBtn) PasteBtn->setEnabled(!shell()->ClipboardFiles().isEmpty());
}

// --- The window around the source ----------------------------------------------------------------

void TGrabForm::ResetPicturePanel() {
  if (isTornDown()) return;
  m_session->ClearPicture();
  Image->clear();
  labImagetteTaille->clear();
  SnapLab->clear();
  labsnapname->clear();
  QPalette face = labsnapname->palette();
  face.setColor(labsnapname->backgroundRole(), QApplication::palette().color(QPalette::Button));
  labsnapname->setPalette(face);
  srtlab->hide();
  scnLab->hide();
  // Discs return to a picture's frame the same way as files.
  const SourceKind kind = m_session->CurrentSource()->Kind();
  const bool seekable = kind == SourceKind::File || kind == SourceKind::Disc;
  setHint(Image, seekable ? restext::ImageClickHint : QString());
  // The intervalometer's panel closes, so that the new source's bar is not under it; its
  // picture count is that of the new source when it is shown again.
  if (!intervalloframe1->isHidden()) {
    intervalloframe1->hide();
    intervallolab->hide();
    if (!m_intervalloRunning && !m_intervallo.TimerActive()) UpdateIntervallo();
    SyncActionStates();
  }
  cbMuteVideo->setEnabled(HasAudio.load());
  GaugeVolume->SetProgress(Prefs.SoundVolume);
  m_session->CurrentSource()->SetVolume(Prefs.MuteSound ? 0 : Prefs.SoundVolume * 100);
  showSourceDescription();
  m_editingTimecode = false;  // a timecode being typed was meant for the source that went
  Timer1Timer();
}

void TGrabForm::showSourceDescription() {
  const QString& text = m_session->CurrentSource()->Description;
  // A long path is shortened in its middle; a disc's kind, label and track count stay whole.
  qsizetype from = 0;
  qsizetype length = text.size();
  if (const auto* disc = dynamic_cast<const TgrabCD*>(m_session->CurrentSource())) {
    if (const qsizetype at = text.indexOf(disc->Drive); at >= 0 && !disc->Drive.isEmpty()) {
      from = at;
      length = disc->Drive.size();
    }
  }
  EnCoursLab->setText(text, from, length);
}

void TGrabForm::ShowEmptySource() {
  if (isTornDown()) return;
  ApplyAspectRatio();  // no frame: the video surface at its largest, no size text
  Panel3->setEnabled(true);
  if (GrabBtn) GrabBtn->setEnabled(true);
  if (ChangerSaveBtn) ChangerSaveBtn->setEnabled(true);
  if (SettingsBtn) SettingsBtn->setEnabled(false);
  m_session->CurrentSource()->GetDuration(*m_session->CurrentPosition());
  DureeLab->setText(m_session->CurrentPosition()->GetText());
  showSourceDescription();
  Timer1Timer();
}

QString TGrabForm::LoadErrorText(const QString& what, int code) {
  switch (code) {
    case RenderFrameFilterFailed:
      return restext::FillPercentS(restext::LoadErrorCannotOpen, {what, restext::ProductName});
    case RenderMediaFailed:
      return restext::FillPercentS(restext::LoadErrorNotFound, {what});
    default:
      return restext::LoadErrorUnknown;
  }
}

void TGrabForm::ReportLoadError(const QString& what, int code) {
  reportLoadFailure(what, LoadErrorText(what, code));
}

void TGrabForm::reportLoadFailure(const QString& what, const QString& message) {
  if (isTornDown()) return;
  const uint64_t serial = m_session->SourceSerial();
  if (UnattendedRun()) {
    // Nobody to press OK: the failed file is reported and emptied, and the list goes on.
    ViderActionExecute();
    m_failedLoad = what;
    reportUnattendedFailure(message);
    return;
  }
  ShowError(message, false);
  ErrorPanelClosed = false;
  {
    // The window waits for the user, not the other way round.
    OverrideCursor normal(Qt::ArrowCursor);
    if (!WaitForFlag(ErrorPanelClosed, aliveToken())) return;
  }
  // A source loaded while the message was shown stays: only the failed one is emptied.
  if (serial != m_session->SourceSerial()) return;
  ViderActionExecute();
  m_failedLoad = what;
}

void TGrabForm::EnCoursLabClick() {
  const QString path = EnCoursLab->text();
  if (shell() && QFileInfo(path).isFile()) shell()->ShowInFileManager(path);
}

void TGrabForm::scnLabClick() {
  if (shell() && !isTornDown())
    shell()->ShowInFileManager(changeFileExt(m_session->CurrentSource()->Description, QStringLiteral(".scn")));
}

void TGrabForm::srtlabClick() {
  if (shell() && !isTornDown())
    shell()->ShowInFileManager(changeFileExt(m_session->CurrentSource()->Description, QStringLiteral(".srt")));
}
