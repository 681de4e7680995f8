#include "ui/commands/actions.h"

#include <QAbstractButton>
#include <QKeySequence>

#include "core/text/restext.h"

// --- The command ---------------------------------------------------------------------------------

TAction::TAction(const QString& name, QObject* parent) : QAction(parent) {
  setObjectName(name);
  // Shortcuts shown in menus only work while the menu itself has the keyboard; everywhere else
  // the window's own key rule hands keys to commands.
  setShortcutContext(Qt::WidgetShortcut);
  // A click on a control, a menu item or Execute: an on/off command has flipped already.
  connect(this, &QAction::triggered, this, [this] {
    if (OnExecute) OnExecute();
  });
}

void TAction::SetHint(const QString& hint) {
  m_hint = hint;
  setToolTip(restext::ForDisplay(hint));
  emit changed();  // bound controls show the new hint even when the tool tip text is unchanged
}

void TAction::SetShortCut(QKeyCombination key) {
  m_shortCut = key;
  setShortcut(key.key() == Qt::Key_unknown || int(key.key()) == 0 ? QKeySequence()
                                                                  : QKeySequence(key));
}

bool TAction::CarriesKey(QKeyCombination key) const {
  if (int(key.key()) == 0) return false;
  return m_shortCut == key || SecondaryShortCuts.contains(key);
}

bool TAction::Execute() {
  if (!isEnabled()) return false;
  trigger();
  return true;
}

TAction* TActionList::Add(TAction* action) {
  m_actions.push_back(action);
  return action;
}

TAction* TActionList::Find(const QString& name) const {
  for (TAction* action : m_actions)
    if (action->Name() == name) return action;
  return nullptr;
}

TAction* TActionList::FindByKey(QKeyCombination key) const {
  for (TAction* action : m_actions)
    if (action->CarriesKey(key)) return action;
  return nullptr;
}

// --- Controls bound to commands ------------------------------------------------------------------

void BindButtonToAction(QAbstractButton* button, TAction* action, const ActionBinding& how) {
  // Without a hint of its own the control keeps the one it was given before.
  const QString ownHint =
      how.ownHint.isEmpty() ? button->toolTip() : restext::ForDisplay(how.ownHint);
  auto sync = [button, action, how, ownHint] {
    if (how.showCaption) button->setText(action->text());
    if (how.showIcon) button->setIcon(action->icon());
    button->setToolTip(action->Hint().isEmpty() ? ownHint : restext::ForDisplay(action->Hint()));
    if (how.followEnabled) button->setEnabled(action->isEnabled());
    if (action->isCheckable()) {
      button->setCheckable(true);
      button->setChecked(action->isChecked());
    }
  };
  sync();
  QObject::connect(action, &QAction::changed, button, sync);
  QObject::connect(action, &QAction::toggled, button, sync);
  if (how.runOnClick)
    QObject::connect(button, &QAbstractButton::clicked, action, [action, sync] {
      action->Execute();
      sync();  // a disabled command leaves the control as it was
    });
}
