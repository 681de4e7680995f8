// The session's names: the root, the running number and the next picture's name.
#include "core/settings/Preferences.h"
#include "core/settings/naming.h"
#include "core/sources/GrabFile.h"
#include "ui/session/Session.h"

// Only a file source lends its file name; any other source passes an empty name. Nothing is
// signalled here, so callers follow with UpdateNextName.
void Session::UpdateRoot() {
  if (m_tornDown) return;
  const auto* file = dynamic_cast<const TgrabFile*>(m_source.get());
  m_root = computeRoot(rootInputs(Prefs, file != nullptr, file ? file->FileName : QString()));
}

// The timecode form uses the last reading's timecode, so it is only as current as the last
// Refresh.
void Session::UpdateNextName() {
  if (Prefs.NameSuffixKind == SuffixRunningNumber)
    buildNumberedName();
  else
    buildTimecodeName(m_reading.Timecode);
}

void Session::SetNumberText(const QString& text) {
  // The same text again emits no numberChanged and leaves the next name as it was.
  if (text == m_numberText) return;
  m_numberText = text;
  emit numberChanged(m_numberText);
  if (Prefs.NameSuffixKind == SuffixRunningNumber) buildNumberedName();
}

void Session::buildNumberedName() {
  const ::NextName next = numberedName(nameInputs(Prefs, m_root, m_numberText, QString()));
  // The counter comes back from the naming code rather than from the text.
  m_counter = next.PictureCounter;
  setNextName({next.NextFileName, next.fileExists});
}

void Session::buildTimecodeName(const QString& timecode) {
  const ::NextName next = timecodeName(nameInputs(Prefs, m_root, QString(), timecode));
  setNextName({next.NextFileName, next.fileExists});
}

void Session::setNextName(const NextNameState& next) {
  // Both the name and Exists are compared, so a file appearing under an unchanged name still
  // signals.
  if (next == m_next) return;
  m_next = next;
  emit nextNameChanged(m_next);
}
