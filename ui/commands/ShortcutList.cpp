/*
 * ShortcutRows turns the command list into sorted two-column text rows. BuildShortcutList gives
 * the volume commands their keypad keys and sends the rows to the options panel, keys first or
 * captions first as the preferences say.
 */
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "core/settings/Preferences.h"
#include "core/text/restext.h"
#include "ui/commands/actions.h"
#include "ui/panels/optionsunit.h"
#include "ui/window/main.h"

// --- Shortcut list -------------------------------------------------------------------------------

std::vector<ShortcutRow> ShortcutRows(const TActionList& list, bool byName) {
  // Kept sorted as it grows: each row goes in at its lower_bound place under a case-insensitive
  // comparison.
  std::vector<QString> rows;
  for (const TAction* action : list.Actions()) {
    const QString keys = KeyText(action->ShortCut());
    const QString caption = action->text();
    const QString row =
        byName ? caption + QLatin1Char('=') + keys : keys + QLatin1Char('=') + caption;
    const auto at =
        std::lower_bound(rows.begin(), rows.end(), row, [](const QString& a, const QString& b) {
          return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    // A row equal to one already placed, ignoring case, is skipped; "F1=About" and "f1=ABOUT" give
    // one row.
    if (at != rows.end() && QString::compare(*at, row, Qt::CaseInsensitive) == 0) continue;
    rows.insert(at, row);
  }
  std::vector<ShortcutRow> split;
  for (const QString& row : rows) {
    // The first '=' splits the row back into its two columns.
    const qsizetype equals = row.indexOf(QLatin1Char('='));
    split.push_back({row.left(equals), row.mid(equals + 1)});
  }
  return split;
}

void TGrabForm::BuildShortcutList() {
  // Set on every rebuild and before the early return, so the volume commands get their keypad keys
  // even with no options panel.
  incVolumeAction->SetShortCut(QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus));
  decVolumeAction->SetShortCut(QKeyCombination(Qt::KeypadModifier, Qt::Key_Minus));
  if (!m_options) return;

  const bool byName = Prefs.SortShortcutsByName;
  QList<QPair<QString, QString>> rows;
  for (const ShortcutRow& row : ShortcutRows(ActionList1, byName)) rows.append({row.left, row.right});
  m_options->ShowShortcuts(
      rows,
      byName ? QStringList{restext::ShortcutFunctions, restext::ShortcutKeys}
             : QStringList{restext::ShortcutKeys, restext::ShortcutFunctions},
      byName ? 1 : 0);
}
