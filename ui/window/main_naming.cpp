// The name of the next picture: its root, its numbered or timecode form shown in the bottom bar
// (dark red when such a file exists already), the naming commands and the folder choice.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "core/desktop/Dialogs.h"
#include "core/desktop/ShellServices.h"
#include "core/settings/PSFunctions.h"
#include "core/settings/Preferences.h"
#include "core/settings/naming.h"
#include "core/sources/GrabFile.h"
#include "core/text/restext.h"
#include "ui/panels/optionsunit.h"
#include "ui/window/main.h"

namespace {

const QColor DarkRed(128, 0, 0);

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  if (widget->palette().color(role) == colour) return;  // every refresh comes here
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

}  // namespace

void TGrabForm::UpdateRoot() { m_session->UpdateRoot(); }

void TGrabForm::UpdateNextName() { m_session->UpdateNextName(); }

void TGrabForm::BuildNumberedName() { m_session->UpdateNextName(); }

void TGrabForm::BuildTimecodeName() { m_session->UpdateNextName(); }

void TGrabForm::showNextName(const NextNameState& next) {
  DestLab->setText(next.FileName);
  const QColor face = QApplication::palette().color(QPalette::Button);
  const QColor bar = next.Exists ? DarkRed : face;
  Panel2->setAutoFillBackground(true);
  setColour(Panel2, QPalette::Window, bar);
  setColour(DestLab, QPalette::Window, bar);
  setColour(DestLab, QPalette::WindowText, next.Exists ? face : DarkRed);
}

void TGrabForm::AjouterNumeroActionExecute() {
  Prefs.NameSuffixKind = SuffixRunningNumber;
  m_options->ShowPreferences(Prefs);
  UpdateNextName();
}

void TGrabForm::AjouterTimecodeActionExecute() {
  Prefs.NameSuffixKind = SuffixTimecode;
  m_options->ShowPreferences(Prefs);
  UpdateNextName();
}

void TGrabForm::reportFolderProblem(const QString& folder) {
  const QString reason = createFolderReason(folder);
  if (reason.isEmpty() || !dialogs()) return;
  // Said now, where the folder was chosen, rather than by every save that follows.
  dialogs()->ShowErrorBox(restext::FillPercentS(restext::FolderNotCreated, {folder, reason}));
}

void TGrabForm::DossierSaveActionExecute() {
  if (isTornDown() || !dialogs()) return;
  // The filter entries follow the format choice: BMP, JPEG, PNG.
  int filter = std::clamp(int(Prefs.ImageExtension), int(ExtensionBmp), int(ExtensionPng));
  const QString chosen =
      dialogs()->AskSaveFile(sd.Title, Prefs.PicturesFolder + m_session->CurrentRoot(), sd.Filter,
                             &filter);
  if (chosen.isEmpty() || isTornDown()) return;
  // Only the folder counts; the name typed in the dialog is not used.
  Prefs.PicturesFolder = folderOfChosenPath(chosen);
  m_options->ShowPreferences(Prefs);
  reportFolderProblem(Prefs.PicturesFolder);
  UpdateNextName();
}

void TGrabForm::deDossierSaveBrowse() {
  if (isTornDown() || !dialogs()) return;
  QString start = m_options->folderText().trimmed();
  if (start.isEmpty()) start = Prefs.PicturesFolder;
  const QString chosen = dialogs()->AskFolder(restext::DossierSaveBrowseText, start);
  if (chosen.isEmpty() || isTornDown()) return;
  Prefs.PicturesFolder = withTrailingSlash(chosen);
  reportFolderProblem(Prefs.PicturesFolder);
  m_options->ShowPreferences(Prefs);
  OptionsFrame1deDossierSaveAfterDialog();
}

void TGrabForm::OptionsFrame1deDossierSaveAfterDialog() { UpdateNextName(); }

void TGrabForm::DestLabClick() {
  if (!shell()) return;
  const DestLabTarget target = destLabTarget(m_session->NextName().FileName);
  if (target.kind == DestLabTarget::ShowFile)
    shell()->ShowInFileManager(target.path);
  else if (target.kind == DestLabTarget::OpenFolder)
    shell()->OpenFolder(target.path);
}
