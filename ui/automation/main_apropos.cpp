// The About panel, the hidden mode, and closing without questions on a signal or a list's quit.
#include <QApplication>
#include <QFrame>

#include "core/desktop/Dialogs.h"
#include "core/text/restext.h"
#include "ui/automation/TerminationWatch.h"
#include "ui/panels/Erreur_unit.h"
#include "ui/panels/aproposUnit.h"
#include "ui/window/main.h"

namespace {

// Questions asked while the program ends on a signal or at the end of a command list: nobody may
// be there, so the answer is No wherever No is offered (the preferences are then saved only when
// saving on quit is on).
class NoOneToAsk : public Dialogs {
 public:
  DialogButton Ask(const QString&, std::initializer_list<DialogButton> buttons) override {
    for (DialogButton button : buttons)
      if (button == DialogButton::No) return button;
    return *(buttons.end() - 1);
  }
  void ShowErrorBox(const QString&) override {}
  void Inform(const QString&) override {}
  QString AskOpenFile(const QString&, const QString&, const QString&) override { return {}; }
  QString AskSaveFile(const QString&, const QString&, const QString&, int*) override { return {}; }
  QString AskFolder(const QString&, const QString&) override { return {}; }
};

}  // namespace

// --- About panel and hidden mode -----------------------------------------------------------------

void TGrabForm::AproposActionExecute() {
  if (isTornDown()) return;
  m_aproposChecked = !m_aproposChecked;
  m_errorPanel->HidePanel();  // hidden, not acknowledged: a wait on it goes on
  m_optionsChecked = false;
  AproposFrame1->move(m_pictureAtLeft ? 0 : Panel3->width(), AproposFrame1->y());
  if (m_aproposChecked) {
    m_imagePanelChecked = false;
    OptionsFrame1->hide();
    ShowAbout();
  } else {
    ImagePanelActionExecute();
  }
  SyncActionStates();
}

void TGrabForm::ShowAbout() { m_aproposFrame->ShowAbout(VersionText, BuildDateText); }

void TGrabForm::SecretActionExecute() { cbSecretClick(); }

void TGrabForm::cbSecretClick() {
  if (isTornDown() || !dialogs()) return;
  const DialogButton answer =
      dialogs()->Ask(restext::FillPercentS(restext::SecretQuestion, {restext::ProductName}),
                     {DialogButton::Yes, DialogButton::No});
  if (answer == DialogButton::No || isTornDown()) return;
  m_hiddenMode = true;
  setWindowState(windowState() | Qt::WindowMinimized);
  hide();  // a hidden top-level window has no taskbar entry either
}

void TGrabForm::CloseOnTerminationSignals() {
  if (m_signalWatch) return;
  m_signalWatch = new TerminationWatch(this, [this] { closeOnSignal(); });
}

void TGrabForm::closeWithoutQuestions() {
  if (isTornDown()) return;
  Dialogs* own = dialogs();
  NoOneToAsk noOne;
  SetServices(&noOne, shell());
  m_closingWithoutQuestions = true;
  close();
  m_closingWithoutQuestions = false;
  SetServices(own, shell());
}

void TGrabForm::closeOnSignal() {
  closeWithoutQuestions();
  // A hidden window's close does not end the program by itself.
  QCoreApplication::quit();
}
