#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>

#include "core/text/restext.h"
#include "ui/commands/actions.h"
#include "ui/window/main.h"

// --- Keys ----------------------------------------------------------------------------------------

QKeyCombination NormalisedKey(int key, Qt::KeyboardModifiers modifiers) {
  Qt::KeyboardModifiers kept =
      modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
  if (key == Qt::Key_Enter) key = Qt::Key_Return;
  if ((key == Qt::Key_Plus || key == Qt::Key_Minus) && modifiers.testFlag(Qt::KeypadModifier))
    kept |= Qt::KeypadModifier;
  return QKeyCombination(kept, Qt::Key(key));
}

QKeyCombination KeyFromText(const QString& text) {
  QString portable = text.trimmed();
  bool keypad = false;
  if (portable.startsWith(QStringLiteral("Num "), Qt::CaseInsensitive)) {
    keypad = true;
    portable = portable.mid(4).trimmed();
  }
  // The toolkit reads "Ctrl+G"; stored texts may be in capitals ("CTRL+G").
  QStringList parts = portable.split(QLatin1Char('+'));
  for (int i = 0; i + 1 < parts.size(); ++i)
    parts[i] = parts[i].left(1).toUpper() + parts[i].mid(1).toLower();
  if (portable.endsWith(QLatin1String("++")) || portable == QLatin1String("+")) {
    // The key itself is "+": the split left an empty last part.
    parts.removeLast();
    parts.last() = QStringLiteral("+");
  }
  const QKeySequence sequence =
      QKeySequence::fromString(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
  if (sequence.isEmpty()) return QKeyCombination();
  const QKeyCombination key = sequence[0];
  return NormalisedKey(key.key(),
                       key.keyboardModifiers() | (keypad ? Qt::KeypadModifier : Qt::NoModifier));
}

QString KeyText(QKeyCombination key) {
  if (int(key.key()) == 0) return QString();
  const bool keypad = key.keyboardModifiers().testFlag(Qt::KeypadModifier);
  const QKeyCombination plain(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
  QString text = QKeySequence(plain).toString(QKeySequence::NativeText);
  // The key is called Enter on most keyboards, whichever of the two was pressed.
  if (key.key() == Qt::Key_Return) text.replace(QStringLiteral("Return"), QStringLiteral("Enter"));
  return keypad ? QStringLiteral("Num ") + text : text;
}

// --- The window's key rule ----------------------------------------------------------------------

namespace {
constexpr size_t MaxFrameCommandsAhead = 64;  // keys typed ahead beyond this are dropped
}  // namespace

bool TGrabForm::RunCommandKey(QKeyEvent* key) {
  if (isTornDown() || !optionsAction) return false;
  const QKeyCombination combination = NormalisedKey(key->key(), key->modifiers());
  // A command run from a key's shortcut override may wait for the user (a message, a dialog)
  // and see other keys meanwhile; the key press that follows its override then comes back
  // here. Its command has run already.
  if (key->type() == QEvent::KeyPress && !IsFullscreen()) {
    const auto ran = std::find_if(m_keysRunEarly.begin(), m_keysRunEarly.end(), [&](const auto& k) {
      return k.first == combination && k.second == key->timestamp();
    });
    if (ran != m_keysRunEarly.end()) {
      m_keysRunEarly.erase(ran);
      return true;
    }
  }
  TAction* action = ActionList1.FindByKey(combination);
  // A disabled command keeps the key from every later one: the focused control gets it.
  if (!action || !action->isEnabled()) return false;
  if (key->type() == QEvent::ShortcutOverride) {
    m_keysRunEarly.emplace_back(combination, key->timestamp());
    // Only keys whose press is still to come matter; as many as can be typed ahead of a running
    // command, and more, since a press the window took as its override's never comes here.
    if (m_keysRunEarly.size() > 2 * MaxFrameCommandsAhead) m_keysRunEarly.pop_front();
  }
  if (!isFrameCommand(action)) {
    action->Execute();
    return true;
  }
  if (m_frameCommandRunning) {
    // A frame command waits for its frame with the window's events running. Run inside that
    // wait, a grab typed after some moves would take a frame they only passed on their way:
    // typed ahead, it waits its turn. A key held down stands for "go on", not for a count.
    if (!key->isAutoRepeat() && m_frameCommandsAhead.size() < MaxFrameCommandsAhead)
      m_frameCommandsAhead.push_back(action);
    return true;
  }
  runFrameCommands(action);
  return true;
}

bool TGrabForm::isFrameCommand(const TAction* action) const {
  return action->Category == restext::VideoCategory || action == snapAction ||
         action == GrabAction || action == SauverImageAction;
}

void TGrabForm::runFrameCommands(TAction* first) {
  m_frameCommandRunning = true;
  first->Execute();
  // Escape empties the queue; closing the window ends the run.
  while (!m_frameCommandsAhead.empty() && !isTornDown()) {
    TAction* next = m_frameCommandsAhead.front();
    m_frameCommandsAhead.pop_front();
    next->Execute();  // nothing when the command has been disabled meanwhile
  }
  m_frameCommandRunning = false;
}
