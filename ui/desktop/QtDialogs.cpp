/*
 * Shows the program's message boxes, file and folder pickers and capture settings dialogs with Qt
 * widgets. Every dialog takes its parent from parent(), so it appears over the main window or over
 * a window of the main window's own that is in front. Ask turns the caller's DialogButton list
 * into message box buttons with roles and letter shortcuts. It makes the first button the default,
 * gives Escape and closing the box the answer closedAnswer picks, and returns the button that was
 * pressed.
 */
#include "ui/desktop/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "core/text/restext.h"
#include "ui/panels/CaptureFormatDialog.h"
#include "ui/panels/DeviceControlsDialog.h"
#include "ui/panels/InputsDialog.h"
#include "ui/panels/TunerDialog.h"

namespace {

// The role decides where QMessageBox places a button in the desktop's usual layout. The final
// return covers values outside the enum.
QMessageBox::ButtonRole roleOf(DialogButton button) {
  switch (button) {
    case DialogButton::Ok:
      return QMessageBox::AcceptRole;
    case DialogButton::Yes:
    case DialogButton::YesToAll:
    case DialogButton::All:
      return QMessageBox::YesRole;
    case DialogButton::No:
      return QMessageBox::NoRole;
    case DialogButton::Cancel:
      return QMessageBox::RejectRole;
  }
  return QMessageBox::ActionRole;
}

bool offers(std::initializer_list<DialogButton> buttons, DialogButton button) {
  return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

}  // namespace

// With no main window set, the active window is used. When the active window is the main window or
// one of its descendants, the active window is returned; otherwise the main window is.
QWidget* QtDialogs::parent() const {
  QWidget* active = QApplication::activeWindow();
  if (!m_parent) return active;
  // A window of the main window's own in front (the full-screen video): the dialog goes over it.
  for (QWidget* widget = active; widget; widget = widget->parentWidget())
    if (widget == m_parent) return active;
  return m_parent.data();
}

QString QtDialogs::buttonText(DialogButton button) {
  // Each button answers to its letter as well, as desktop dialogs do: Y, N, C and A.
  const auto withLetter = [](QString text, const QString& letter) {
    // Inserts '&' before the first match of the letter, which makes that letter the button's
    // mnemonic: "Cancel" becomes "&Cancel".
    return text.insert(text.indexOf(letter), u'&');
  };
  switch (button) {
    case DialogButton::Ok:
      return restext::ButtonOk;
    case DialogButton::Yes:
      return withLetter(restext::ButtonYes, QStringLiteral("Y"));
    case DialogButton::No:
      return withLetter(restext::ButtonNo, QStringLiteral("N"));
    case DialogButton::Cancel:
      return withLetter(restext::ButtonCancel, QStringLiteral("C"));
    case DialogButton::All:
      return withLetter(restext::ButtonAll, QStringLiteral("A"));
    case DialogButton::YesToAll:
      return withLetter(restext::ButtonYesToAll, QStringLiteral("A"));
  }
  return {};
}

// Cancel when it is offered, else No, else the last button. For example, {Yes, No} gives No and
// {Yes, YesToAll} gives YesToAll.
DialogButton QtDialogs::closedAnswer(std::initializer_list<DialogButton> buttons) {
  if (offers(buttons, DialogButton::Cancel)) return DialogButton::Cancel;
  if (offers(buttons, DialogButton::No)) return DialogButton::No;
  return buttons.size() ? *(buttons.end() - 1) : DialogButton::Ok;
}

DialogButton QtDialogs::Ask(const QString& text, std::initializer_list<DialogButton> buttons) {
  // An empty list becomes a single OK, so made.front() below always exists.
  if (buttons.size() == 0) return Ask(text, {DialogButton::Ok});
  QMessageBox box(QMessageBox::Warning, restext::ProductName, restext::ForDisplay(text),
                  QMessageBox::NoButton, parent());
  std::vector<std::pair<QAbstractButton*, DialogButton>> made;
  for (DialogButton button : buttons)
    made.emplace_back(box.addButton(buttonText(button), roleOf(button)), button);
  made.front().first->setFocus();
  // addButton with a text and a role creates a QPushButton, so the cast back from QAbstractButton
  // holds.
  box.setDefaultButton(static_cast<QPushButton*>(made.front().first));

  const DialogButton onClose = closedAnswer(buttons);
  // closedAnswer returns a button from the list whenever the list is not empty, so one made button
  // always becomes the escape button.
  for (const auto& [widget, button] : made)
    if (button == onClose) box.setEscapeButton(widget);

  box.exec();
  for (const auto& [widget, button] : made)
    if (box.clickedButton() == widget) return button;
  // Reached when no made button matches clickedButton; the answer for closing the box is returned.
  return onClose;
}

void QtDialogs::ShowErrorBox(const QString& text) {
  QMessageBox box(QMessageBox::Critical, restext::ProductName, restext::ForDisplay(text),
                  QMessageBox::NoButton, parent());
  // The single OK button is also the escape button, so Escape or closing the box both answer OK.
  box.setEscapeButton(box.addButton(restext::ButtonOk, QMessageBox::AcceptRole));
  box.exec();
}

void QtDialogs::Inform(const QString& text) {
  QMessageBox box(QMessageBox::Information, restext::ProductName, restext::ForDisplay(text),
                  QMessageBox::NoButton, parent());
  box.setEscapeButton(box.addButton(restext::ButtonOk, QMessageBox::AcceptRole));
  box.exec();
}

QString QtDialogs::AskOpenFile(const QString& title, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(parent(), title, folder, filter);
}

QString QtDialogs::AskSaveFile(const QString& title, const QString& initialPath,
                               const QString& filter, int* selectedFilter) {
  QFileDialog dialog(parent(), title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The dialog writes nothing: a caller that writes asks about an existing file itself.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // "Images (*.png);;All (*)" gives two filters; SkipEmptyParts drops the empty part a trailing
  // ";;" would leave.
  const QStringList filters = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  dialog.setNameFilters(filters);
  const int wanted = selectedFilter ? *selectedFilter : 0;
  // An out-of-range index leaves the dialog's own first filter selected.
  if (wanted >= 0 && wanted < filters.size()) dialog.selectNameFilter(filters[wanted]);
  dialog.selectFile(initialPath);
  // On cancel the result is empty and *selectedFilter is left unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  if (selectedFilter)
    *selectedFilter = std::max(0, int(filters.indexOf(dialog.selectedNameFilter())));
  return dialog.selectedFiles().constFirst();
}

QString QtDialogs::AskFolder(const QString& title, const QString& folder) {
  return QFileDialog::getExistingDirectory(parent(), title, folder, QFileDialog::ShowDirsOnly);
}

void QtDialogs::ShowCaptureSettings(CaptureDialog which, const QString& title,
                                    CaptureSettings& settings) {
  // The unique_ptr destroys the dialog when exec returns, and changes are made through the
  // settings reference.
  std::unique_ptr<QDialog> dialog;
  switch (which) {
    case CaptureDialog::Controls:
      dialog = std::make_unique<DeviceControlsDialog>(settings, false, parent());
      break;
    case CaptureDialog::AudioControls:
      // The same dialog class serves audio controls, chosen by passing true.
      dialog = std::make_unique<DeviceControlsDialog>(settings, true, parent());
      break;
    case CaptureDialog::Format:
      dialog = std::make_unique<CaptureFormatDialog>(settings, parent());
      break;
    case CaptureDialog::Inputs:
      dialog = std::make_unique<InputsDialog>(settings, parent());
      break;
    case CaptureDialog::Tuner:
      dialog = std::make_unique<TunerDialog>(settings, parent());
      break;
  }
  dialog->setObjectName(QStringLiteral("CaptureSettingsDialog"));
  dialog->setWindowTitle(title);
  dialog->exec();
}
