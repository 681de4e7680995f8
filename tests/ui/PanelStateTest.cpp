// The panels and the toolbar buttons that show them: the intervalometer panel closes on a load,
// the grouped buttons and the intervalometer button show what is open, and the shortcut list
// shows its texts whole.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>

#include "tests/ui/AutoFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/panels/intervallo.h"
#include "ui/panels/optionsunit.h"

namespace {

using automation::AutoTest;
using window::CommandWindowTest;

// --- The intervalometer panel on a load ----------------------------------------------------------

TEST_F(CommandWindowTest, LoadingOrEmptyingClosesTheIntervalometerPanel) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  const auto panelUp = [&] {
    press(&w, Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(controls::intervalloframe1(w)->isVisible());
  };

  panelUp();
  load("frames25_silent.avi");
  EXPECT_FALSE(controls::intervalloframe1(w)->isVisible());
  EXPECT_FALSE(controls::intervallolab(w)->isVisible());
  EXPECT_FALSE(controls::chronoBtn(w)->isChecked());
  // Shown again, it counts the pictures of the file now loaded (4 s, every 10 frames) and is in
  // front of the navigation bar: a click on its switch reaches the switch.
  controls::RxSpinEdit7(w)->setValue(10);
  controls::cboxIntervallo(w)->setCurrentIndex(1);
  press(&w, Qt::Key_I, Qt::AltModifier);
  EXPECT_EQ(controls::chronolab(w)->text(), "11");
  QToolButton* sw = controls::RxSwitch1(w);
  const QPoint onSwitch = sw->mapTo(controls::Panel3(w), sw->rect().center());
  QWidget* hit = controls::Panel3(w)->childAt(onSwitch);
  EXPECT_TRUE(hit == sw || sw->isAncestorOf(hit)) << (hit ? hit->objectName().toStdString() : "");

  press(&w, Qt::Key_X, Qt::ControlModifier);
  EXPECT_FALSE(controls::intervalloframe1(w)->isVisible());
  EXPECT_FALSE(controls::chronoBtn(w)->isChecked());
}

// --- Grouped panel buttons and the intervalometer button -----------------------------------------

struct PanelCase {
  const char* name;
  std::function<void(TGrabForm&)> open;   // a side panel, or the intervalometer
  std::function<void(TGrabForm&)> after;  // what the user does then
  bool pictureShown;
  bool settingsShown;
  bool aboutShown;
  bool intervalloShown;
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

class PanelButtonsTest : public AutoTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelButtonsTest, ButtonsShowWhatIsOpen) {
  const PanelCase& c = GetParam();
  TGrabForm& w = makeForm();
  load("frames25.avi");
  runList({"/S=" + pictures});
  c.open(w);
  c.after(w);
  EXPECT_EQ(controls::ImagetteBtn(w)->isChecked(), c.pictureShown);
  EXPECT_EQ(controls::OptionsBtn(w)->isChecked(), c.settingsShown);
  EXPECT_EQ(controls::AProposBtn(w)->isChecked(), c.aboutShown);
  EXPECT_EQ(controls::chronoBtn(w)->isChecked(), c.intervalloShown);
  EXPECT_EQ(controls::OptionsFrame1(w)->isVisible(), c.settingsShown);
  EXPECT_EQ(controls::AproposFrame1(w)->isVisible(), c.aboutShown);
  EXPECT_EQ(controls::intervalloframe1(w)->isVisible(), c.intervalloShown);
}

void nothing(TGrabForm&) {}
void settings(TGrabForm& w) { QTest::keyClick(&w, Qt::Key_F10); }
void about(TGrabForm& w) { QTest::keyClick(&w, Qt::Key_F1); }
void intervallo(TGrabForm& w) { controls::chronoBtn(w)->click(); }
void clickVideo(TGrabForm& w) { QTest::mouseClick(controls::VideoWindow1(w), Qt::LeftButton); }

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelButtonsTest,
    ::testing::Values(
        PanelCase{"SettingsCloseLabel", settings,
                  [](TGrabForm& w) { QTest::mouseClick(controls::labFermerF6(*w.options()), Qt::LeftButton); },
                  true, false, false, false},
        PanelCase{"VideoClickWhileSettingsOpen", settings, clickVideo, true, false, false, false},
        PanelCase{"VideoClickWhileAboutOpen", about, clickVideo, true, false, false, false},
        PanelCase{"ListGrabWhileSettingsOpen", settings,
                  [](TGrabForm& w) {
                    w.SetPendingCommandList(ParseCommandLine({"/G"}));
                    w.FormActivate();
                  },
                  true, false, false, false},
        PanelCase{"ListGrabWhileAboutOpen", about,
                  [](TGrabForm& w) {
                    w.SetPendingCommandList(ParseCommandLine({"/G"}));
                    w.FormActivate();
                  },
                  true, false, false, false},
        PanelCase{"IntervalometerButtonOpens", intervallo, nothing, true, false, false, true},
        PanelCase{"IntervalometerButtonCloses", intervallo, intervallo, true, false, false, false},
        PanelCase{"IntervalometerKeyOpens", nothing,
                  [](TGrabForm& w) { QTest::keyClick(&w, Qt::Key_I, Qt::AltModifier); }, true,
                  false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The shortcut list ---------------------------------------------------------------------------

TEST_F(CommandWindowTest, ShortcutListShowsEveryKeyAndDescriptionWithoutScrollingSideways) {
  TGrabForm& w = makeForm();
  press(&w, Qt::Key_F10);
  controls::PageControl1(*w.options())->setCurrentIndex(0);
  QTableWidget* list = controls::ValueListEditor1(*w.options());
  for (bool byName : {false, true}) {
    controls::cbSortShortcut(*w.options())->setChecked(!byName);  // its change builds the list again
    ASSERT_EQ(Prefs.SortShortcutsByName, byName);
    QTest::qWait(100);  // the list lays itself out again
    const int keys = byName ? 1 : 0;
    const QFontMetrics metrics(list->font());
    const int margins = 6;  // the cell's margins on both sides
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << (byName ? "by name" : "by key");
    EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
    for (int row = 0; row < list->rowCount(); ++row) {
      // A key on one line, whole.
      const QString key = list->item(row, keys)->text();
      EXPECT_LE(metrics.horizontalAdvance(key) + margins, list->columnWidth(keys))
          << key.toStdString();
      // A description whole, on as many lines as it needs.
      const QString text = list->item(row, 1 - keys)->text();
      const QRect needed = metrics.boundingRect(
          QRect(0, 0, list->columnWidth(1 - keys) - margins, 10000), Qt::TextWordWrap, text);
      EXPECT_LE(needed.width(), list->columnWidth(1 - keys) - margins) << text.toStdString();
      EXPECT_LE(needed.height(), list->rowHeight(row)) << text.toStdString();
    }
  }
}

}  // namespace
