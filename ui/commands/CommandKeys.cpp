#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>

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
    // Only keys whose press is still to come matter: a few are enough.
    if (m_keysRunEarly.size() > 8) m_keysRunEarly.pop_front();
  }
  action->Execute();
  return true;
}
