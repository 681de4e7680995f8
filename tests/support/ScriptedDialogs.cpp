/*
 * Stands in for the application's dialogs in tests: each call appends a Shown record of its kind
 * and text, then answers from the public queues filled beforehand. Ask takes from answers; the
 * open, save and folder dialogs take from paths through nextPath; the capture settings dialog
 * passes the settings to an optional callback. Both queues are consumed front first, so answers
 * must be queued in the order the tested code asks.
 */
#include "tests/support/ScriptedDialogs.h"

DialogButton ScriptedDialogs::Ask(const QString& text,
                                  std::initializer_list<DialogButton> buttons) {
  shown.push_back({Kind::Ask, text, std::vector<DialogButton>(buttons)});
  if (!answers.empty()) {
    const DialogButton answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // With no answer queued, Ask returns the last button offered, or Ok when none was offered.
  return buttons.size() ? *(buttons.end() - 1) : DialogButton::Ok;
}

void ScriptedDialogs::ShowErrorBox(const QString& text) {
  shown.push_back({Kind::ErrorBox, text, {}});
}

void ScriptedDialogs::Inform(const QString& text) { shown.push_back({Kind::Inform, text, {}}); }

QString ScriptedDialogs::AskOpenFile(const QString& title, const QString& folder,
                                     const QString& filter) {
  shown.push_back({Kind::OpenFile, title, {}});
  return nextPath();
}

QString ScriptedDialogs::AskSaveFile(const QString& title, const QString& initialPath,
                                     const QString& filter, int* selectedFilter) {
  shown.push_back({Kind::SaveFile, title, {}});
  // The filter index goes out only when the caller passes somewhere to put it.
  if (selectedFilter) *selectedFilter = saveFilterIndex;
  return nextPath();
}

QString ScriptedDialogs::AskFolder(const QString& title, const QString& folder) {
  shown.push_back({Kind::Folder, title, {}});
  return nextPath();
}

QStringList ScriptedDialogs::texts() const {
  QStringList list;
  for (const Shown& s : shown) list << s.text;
  return list;
}

QString ScriptedDialogs::nextPath() {
  // An empty path tells the caller the dialog was cancelled.
  if (paths.empty()) return {};
  QString path = paths.front();
  paths.pop_front();
  return path;
}

void ScriptedDialogs::ShowCaptureSettings(CaptureDialog which, const QString& title,
                                          CaptureSettings& settings) {
  shown.push_back({Kind::CaptureSettings, title, {}});
  captureDialogs.push_back(which);
  // The callback may change the settings in place, as a user editing the dialog would.
  if (onCaptureSettings) onCaptureSettings(which, settings);
}
