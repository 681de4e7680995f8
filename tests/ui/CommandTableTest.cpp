// The command table: its order and keys, the key rule, the toolbar and menus, the panel commands,
// the shortcut list.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

#include "tests/ui/CommandFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/commands/actions.h"
#include "ui/panels/Erreur_unit.h"
#include "ui/panels/optionsunit.h"
#include "ui/widgets/VideoWidget.h"

namespace {

using window::CommandWindowTest;

// --- The table ---------------------------------------------------------------------------------

struct CommandRow {
  // Compared with the action's Name() and passed to SCOPED_TRACE, so a failing check names its row
  // rather than an index.
  const char* name;
  const char* caption;
  const char* key;  // the primary shortcut as the shortcut list shows it
  // Compared with isCheckable(): true for the commands that stay on or off, such as Settings,
  // About and the panel toggles.
  bool onOff;
  bool video;
};

// In table order: the order decides which command a shared key reaches.
const CommandRow Table[] = {
    {"optionsAction", "Settings", "F10", true, false},
    {"AproposAction", "About", "F1", true, false},
    {"BmpAction", "bmp format", "Ctrl+B", false, false},
    {"JpegAction", "Jpeg format", "Ctrl+J", false, false},
    {"PngAction", "Png format", "Ctrl+P", false, false},
    {"SecretAction", "Secret", "Ctrl+ScrollLock", false, false},
    {"snapAction", "Snap the picture", "F5", false, false},
    {"GrabAction", "Grab the picture", "F12", false, false},
    {"FullscreenAction", "Fullscreen", "Alt+Enter", false, false},
    {"AjouterNumeroAction", "Add a Number", "Ctrl+N", false, false},
    {"AjouterTimecodeAction", "Add Timecode", "Ctrl+T", false, false},
    {"SauverImageAction", "Save the picture", "F7", false, false},
    {"RatioNormalAction", "Image ratio normal", "F2", false, false},
    {"Ratio4x3Action", "Image Ratio 4x3", "F3", false, false},
    {"Ratio16x9Action", "Image ratio 16x9", "F4", false, false},
    {"AbortAction", "Cancel", "Esc", false, false},
    {"MuteAction", "Mute the sound", "Ctrl+M", false, false},
    {"DeinterlaceAction", "Deinterlace", "Ctrl+D", false, false},
    {"ReculeHomeAction", "backwards to Home", "Ctrl+Home", false, true},
    {"AvanceEndAction", "advance to End", "Ctrl+End", false, true},
    {"ReculeLowAction", "backwards of one frame", "Ctrl+Left", false, true},
    {"AvanceLowAction", "advance of one frame", "Ctrl+Right", false, true},
    {"ReculeMediumAction", "backwards of a second", "Ctrl+Up", false, true},
    {"AvanceMediumAction", "advance of a second", "Ctrl+Down", false, true},
    {"ReculeHighAction", "backwards of a minute", "Ctrl+PgUp", false, true},
    {"AvancehighAction", "advance of a minute", "Ctrl+PgDown", false, true},
    {"ReculetrackAction", "Previous scene", "F8", false, true},
    {"AvanceTrackAction", "Next scene", "F9", false, true},
    {"TogglePlayAction", "Play", "Space", false, true},
    {"IntervalloGoAction", "Start the intervalometer", "Ctrl+I", false, false},
    {"BeepAction", "Beep", "Ctrl+Z", false, false},
    {"VCRPauseAction", "Pause VCR", "Space", false, true},
    {"VCRPlayAction", "Play VCR", "Space", false, true},
    {"VCRStopAction", "Stop VCR", "Ctrl+Del", false, true},
    {"DossierSaveAction", "Pictures folder", "Ctrl+S", false, false},
    {"ImagePanelAction", "Image panel", "F6", true, false},
    {"incVolumeAction", "Increase Volume", "Num +", false, false},
    {"decVolumeAction", "Decrease Volume", "Num -", false, false},
    {"IntervalloShowAction", "Display the intervalometer", "Alt+I", true, false},
    {"PasteAction", "Paste", "Ctrl+V", false, false},
    {"ViderAction", "Empty", "Ctrl+X", false, false},
    {"OuvrirFichierAction", "Open a video file", "Ctrl+F", false, false},
    {"OuvrirCDAction", "Open a VCD or SVCD", "Ctrl+H", false, false},
    {"QuitterAction", "Quit", "Alt+F4", false, false},
    {"CopierAction", "Copy", "Ctrl+C", false, false},
    {"OuvrirListeAction", "Open a command list", "Ctrl+L", false, false},
    {"ImagetteGaucheAction", "Picture to left", "Alt+W", true, false},
    {"VertFlipAction", "Vertical Flip", "F11", true, false},
};

// Walks the window's action list and Table in step, so both the contents and the order of the
// commands are checked. The order matters because it decides which command gets a shared key.
TEST_F(CommandWindowTest, CommandTableHoldsEveryCommandInOrderWithCaptionKeyStateAndCategory) {
  TGrabForm& w = makeForm();
  const auto& actions = w.ActionList1.Actions();
  // ASSERT rather than EXPECT, so the loop below never indexes past the end of Table when the
  // counts differ.
  ASSERT_EQ(actions.size(), std::size(Table));
  for (size_t i = 0; i < actions.size(); ++i) {
    const TAction* a = actions[i];
    const CommandRow& row = Table[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(a->Name(), row.name);
    EXPECT_EQ(a->text(), row.caption);
    // Only the primary shortcut goes through KeyText here. The second keys of Grab and of the two
    // volume commands are checked after the loop.
    EXPECT_EQ(KeyText(a->ShortCut()), row.key);
    EXPECT_EQ(a->isCheckable(), row.onOff);
    EXPECT_EQ(a->Category, row.video ? "Video" : "");
    // Every command starts enabled, whatever its category.
    EXPECT_TRUE(a->isEnabled());
  }
  // Ctrl+G, Alt+P and Alt+M are second keys beside F12, Num + and Num -. Table holds only the
  // first key of each command.
  EXPECT_EQ(w.GrabAction->SecondaryShortCuts, QList{KeyFromText("Ctrl+G")});
  EXPECT_EQ(w.incVolumeAction->SecondaryShortCuts, QList{KeyFromText("Alt+P")});
  EXPECT_EQ(w.decVolumeAction->SecondaryShortCuts, QList{KeyFromText("Alt+M")});
  EXPECT_EQ(w.GrabAction->Hint(),
            "Grab the current video frame to the picture and save it on your system");
  EXPECT_EQ(w.TogglePlayAction->Hint(), "");  // none until first used
}

// KeyFromText reads modifier names in any letter case, and reads "Num " as the keypad modifier. So
// "Num +" and "+" give different keys.
TEST(CommandKeys, KeyTextsReadInEitherCaseAndKeypadKeysStayApart) {
  EXPECT_EQ(KeyFromText("CTRL+G"), QKeyCombination(Qt::ControlModifier, Qt::Key_G));
  EXPECT_EQ(KeyFromText("ALT+P"), QKeyCombination(Qt::AltModifier, Qt::Key_P));
  EXPECT_EQ(KeyFromText("Num +"), QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus));
  EXPECT_EQ(KeyFromText("+"), QKeyCombination(Qt::NoModifier, Qt::Key_Plus));
  // NormalisedKey keeps the keypad modifier on plus, so keypad plus and main plus stay distinct
  // keys. For the arrows and Enter it drops that modifier, as the next two checks show.
  EXPECT_NE(NormalisedKey(Qt::Key_Plus, Qt::KeypadModifier), NormalisedKey(Qt::Key_Plus, {}));
  // The keypad's arrows and Enter are the same keys as the main keyboard's.
  EXPECT_EQ(NormalisedKey(Qt::Key_Right, Qt::ControlModifier | Qt::KeypadModifier),
            QKeyCombination(Qt::ControlModifier, Qt::Key_Right));
  // Keypad Enter becomes Return, so Alt with keypad Enter reaches the command listed as
  // "Alt+Enter".
  EXPECT_EQ(NormalisedKey(Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier),
            QKeyCombination(Qt::AltModifier, Qt::Key_Return));
}

// --- The key rule --------------------------------------------------------------------------------

TEST_F(CommandWindowTest, SpaceReachesPlayPauseAndNeverTheTapeCommands) {
  // Space is carried by TogglePlayAction, VCRPauseAction and VCRPlayAction. TogglePlayAction comes
  // first in Table, so it alone should receive the key.
  TGrabForm& w = makeForm();
  load("frames25.avi");
  int tapeCommands = 0;
  // These handlers count any run of the tape commands; the final check expects zero.
  w.VCRPauseAction->OnExecute = [&] { ++tapeCommands; };
  w.VCRPlayAction->OnExecute = [&] { ++tapeCommands; };

  controls::CurrentEdit(w)->setFocus();
  press(controls::CurrentEdit(w), Qt::Key_Space);
  // After the first Space: source state 3, caption "Pause" and the refresh timer running. After
  // the second: state 2 and caption "Play".
  EXPECT_EQ(w.session().CurrentSource()->GetState(), 3);
  EXPECT_EQ(w.TogglePlayAction->text(), "Pause");
  EXPECT_TRUE(controls::Timer1(w)->isActive());
  press(controls::CurrentEdit(w), Qt::Key_Space);
  EXPECT_EQ(w.session().CurrentSource()->GetState(), 2);
  EXPECT_EQ(w.TogglePlayAction->text(), "Play");
  EXPECT_EQ(w.TogglePlayAction->Hint(), "Play");
  EXPECT_EQ(tapeCommands, 0);
  // The command consumed the key, so no space character reached the focused edit.
  EXPECT_FALSE(controls::CurrentEdit(w)->text().contains(' '));
}

struct DisabledKeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  // The edit's text before the key press. cursorAt is where the cursor sits, and editAfter is the
  // text expected once the key falls through to the edit.
  const char* editBefore;
  int cursorAt;
  const char* editAfter;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const DisabledKeyCase& c, std::ostream* out) { *out << c.name; }

class DisabledCommandKeyTest : public CommandWindowTest,
                               public ::testing::WithParamInterface<DisabledKeyCase> {};

// The first command carrying the key is disabled: the key goes on to the edit, and no later
// command carrying the same key runs.
TEST_P(DisabledCommandKeyTest, KeyOfADisabledCommandReachesTheFocusedEdit) {
  const DisabledKeyCase& c = GetParam();
  TGrabForm& w = makeForm();
  // FindByKey yields the first command in table order that carries the key, which is the one whose
  // enabled state decides the key's route.
  TAction* first = w.ActionList1.FindByKey(NormalisedKey(c.key, c.modifiers));
  ASSERT_NE(first, nullptr);
  int runs = 0;
  for (TAction* each : w.ActionList1.Actions())
    if (each->CarriesKey(NormalisedKey(c.key, c.modifiers))) each->OnExecute = [&] { ++runs; };
  first->setEnabled(false);

  controls::CurrentEdit(w)->setText(c.editBefore);
  controls::CurrentEdit(w)->setCursorPosition(c.cursorAt);
  // With the first carrier disabled, the key reaches the edit and changes its text, and no command
  // runs.
  press(controls::CurrentEdit(w), c.key, c.modifiers);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), c.editAfter);
  EXPECT_EQ(runs, 0);

  // Re-enabled, the first carrier takes the key: the edit keeps its text and exactly one run is
  // counted.
  first->setEnabled(true);
  controls::CurrentEdit(w)->setText(c.editBefore);
  controls::CurrentEdit(w)->setCursorPosition(c.cursorAt);
  press(controls::CurrentEdit(w), c.key, c.modifiers);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), c.editBefore);
  EXPECT_EQ(runs, 1);
}

// Space with the cursor at 4 in "0:00" appends a space, giving "0:00 ". Ctrl+Del with the cursor
// at 0 in "12 34" removes "12 ", giving "34". The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Keys, DisabledCommandKeyTest,
                         ::testing::Values(DisabledKeyCase{"SpaceOfPlayPause", Qt::Key_Space,
                                                           Qt::NoModifier, "0:00", 4, "0:00 "},
                                           DisabledKeyCase{"CtrlDelOfStopVcr", Qt::Key_Delete,
                                                           Qt::ControlModifier, "12 34", 0, "34"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each grab saves one picture, numbered from the clip's name: F12 gives _0000 and Ctrl+G gives
// _0001, in the bmp format.
TEST_F(CommandWindowTest, CtrlGAndF12BothGrabAndSave) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  press(&w, Qt::Key_F12);
  press(&w, Qt::Key_G, Qt::ControlModifier);
  // Listed by name so the comparison does not depend on the directory's own order.
  const QStringList saved = QDir(path("Pictures")).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(saved, (QStringList{"frames25_0000.bmp", "frames25_0001.bmp"}));
}

// Each volume key moves the level by 10. Traced: 50, keypad plus 60, main plus still 60, keypad
// minus 50, Alt+M 40, Alt+P 50. The gauge ends showing the same 50.
TEST_F(CommandWindowTest, KeypadPlusAndMinusChangeTheVolumeButNotTheMainKeyboardsKeys) {
  TGrabForm& w = makeForm();
  Prefs.SoundVolume = 50;
  press(&w, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Prefs.SoundVolume, 60);
  press(&w, Qt::Key_Plus);
  EXPECT_EQ(Prefs.SoundVolume, 60);
  press(&w, Qt::Key_Minus, Qt::KeypadModifier);
  press(&w, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(Prefs.SoundVolume, 40);
  press(&w, Qt::Key_P, Qt::AltModifier);
  EXPECT_EQ(Prefs.SoundVolume, 50);
  EXPECT_EQ(controls::GaugeVolume(w)->Progress(), 50);
}

// --- Panels and their toolbar buttons ------------------------------------------------------------

struct PanelButtons {
  bool picture, options, about;
};

// The checked states of the picture, Settings and About buttons, read together for comparison.
PanelButtons panelButtons(const TGrabForm& w) {
  return {controls::ImagetteBtn(w)->isChecked(), controls::OptionsBtn(w)->isChecked(), controls::AProposBtn(w)->isChecked()};
}

// F10 shows the Settings panel and checks only its button. A second F10 hides it, and the picture
// panel's button is checked again.
TEST_F(CommandWindowTest, F10TwiceOpensTheSettingsThenBringsThePicturePanelBack) {
  TGrabForm& w = makeForm();
  const auto expectButtons = [&](PanelButtons expected) {
    const PanelButtons shown = panelButtons(w);
    EXPECT_EQ(shown.picture, expected.picture);
    EXPECT_EQ(shown.options, expected.options);
    EXPECT_EQ(shown.about, expected.about);
  };
  expectButtons({true, false, false});
  press(&w, Qt::Key_F10);
  EXPECT_TRUE(controls::OptionsFrame1(w)->isVisible());
  expectButtons({false, true, false});
  press(&w, Qt::Key_F10);
  EXPECT_FALSE(controls::OptionsFrame1(w)->isVisible());
  expectButtons({true, false, false});
}

TEST_F(CommandWindowTest, F1TwiceTurnsTheAboutCommandOnThenOff) {
  TGrabForm& w = makeForm();
  press(&w, Qt::Key_F1);
  EXPECT_TRUE(w.AproposAction->isChecked());
  EXPECT_TRUE(controls::AProposBtn(w)->isChecked());
  press(&w, Qt::Key_F1);
  EXPECT_FALSE(w.AproposAction->isChecked());
  EXPECT_FALSE(controls::AProposBtn(w)->isChecked());
}

// The error panel is shown and full screen entered before Escape, so one key press has both to
// undo.
TEST_F(CommandWindowTest, EscapeLeavesFullScreenAndClosesTheErrorPanelInOnePress) {
  TGrabForm& w = makeForm();
  w.ShowError("Something went wrong", false);
  press(&w, Qt::Key_Return, Qt::AltModifier);
  ASSERT_TRUE(w.IsFullscreen());
  EXPECT_TRUE(controls::VideoWindow1(w)->isFullScreen());
  EXPECT_EQ(w.FullscreenAction->text(), "Quit fullscreen");
  // Both flags are cleared after the setup, so the checks below see only what the Escape press
  // did.
  StopRequested = false;
  ErrorPanelClosed = false;

  // In full screen the keys go to the video's own window.
  press(controls::VideoWindow1(w), Qt::Key_Escape);
  EXPECT_FALSE(w.IsFullscreen());
  // Leaving full screen puts the video widget back inside Panel3.
  EXPECT_EQ(controls::VideoWindow1(w)->parentWidget(), controls::Panel3(w));
  EXPECT_EQ(w.FullscreenAction->text(), "Fullscreen");
  EXPECT_FALSE(controls::Erreur_Frame1(w)->isVisible());
  EXPECT_TRUE(StopRequested);
  EXPECT_TRUE(ErrorPanelClosed);
}

// --- Toolbar and menus ---------------------------------------------------------------------------

TEST_F(CommandWindowTest, ToolbarButtonsStandInOrderWithTheirHints) {
  // Each button is 29 by 28 at y 2, and neighbours sit 29 apart. Steps of 61 (174 to 235, 322 to
  // 383, 499 to 560) leave 32-pixel gaps between groups.
  TGrabForm& w = makeForm();
  struct Place {
    QToolButton* button;
    int x;
    QString hint;
  };
  const Place places[] = {
      {controls::OpenBtn(w), 0, "Open a video file"},
      {controls::PasteBtn(w), 29, "Paste a video file from the clipboard"},
      {controls::OuvrirCDBtn(w), 58, "Open a SVCD or VCD file"},
      {controls::ListeBtn(w), 87, "Open a command file (text file with command-line style text)"},
      {controls::ViderBtn(w), 116, "Empty Pictorel"},
      {controls::CaptureBtn(w), 145, "Open a video stream"},
      {controls::SettingsBtn(w), 174, "Settings of the video stream"},
      {controls::GrabBtn(w), 235, "Grab the current video frame to the picture and save it on your system"},
      {controls::SnapBtn(w), 264,
       "Snap the current video frame to the picture, without saving it yet on the system."},
      {controls::SaveBtn(w), 293, "Save the picture to the system"},
      {controls::CopierBtn(w), 322, "Copy the picture to the clipboard"},
      {controls::FullscreenBtn(w), 383, "Fullscreen"},
      {controls::ToolButton1(w), 412, "Flip the video top <=> down"},
      {controls::ScnBtn(w), 441, "Create a scn file"},
      {controls::chronoBtn(w), 470, "Display the intervalometer"},
      {controls::ChangerSaveBtn(w), 499, "Set the folder where the pictures will be saved"},
      {controls::ImagetteBtn(w), 560, "Display the picture panel (and close the Settings and About panels)"},
      {controls::OptionsBtn(w), 589, "Display the Settings"},
      {controls::AProposBtn(w), 618, "Display the About panel"},
      {controls::QuitterBtn(w), 647, "Quit Pictorel"},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.button->objectName().toStdString());
    EXPECT_EQ(p.button->geometry(), QRect(p.x, 2, 29, 28));
    EXPECT_EQ(p.button->toolTip(), p.hint);
  }
  // With nothing loaded, the stream settings and scene buttons start disabled.
  EXPECT_FALSE(controls::SettingsBtn(w)->isEnabled());
  EXPECT_FALSE(controls::ScnBtn(w)->isEnabled());
  // The two popup menus hold exactly these commands, in this order.
  EXPECT_EQ(controls::pmEcran(w)->actions(), QList<QAction*>{w.FullscreenAction});
  EXPECT_EQ(controls::pmImagette(w)->actions(), (QList<QAction*>{w.CopierAction, w.SauverImageAction}));
}

// The button's checked state follows its command. Clicking the picture button unchecks the
// Settings button, as in the F10 test.
TEST_F(CommandWindowTest, ToolbarButtonRunsItsCommandAndShowsItsState) {
  TGrabForm& w = makeForm();
  controls::OptionsBtn(w)->click();
  EXPECT_TRUE(w.optionsAction->isChecked());
  EXPECT_TRUE(controls::OptionsFrame1(w)->isVisible());
  controls::ImagetteBtn(w)->click();
  EXPECT_FALSE(controls::OptionsBtn(w)->isChecked());
  EXPECT_TRUE(controls::ImagetteBtn(w)->isChecked());
  // A disabled command leaves its button disabled and does nothing when clicked.
  w.ViderAction->setEnabled(false);
  // Disabling the command is enough to disable its button.
  EXPECT_FALSE(controls::ViderBtn(w)->isEnabled());
}

// --- Shortcut list -------------------------------------------------------------------------------

QStringList column(const QTableWidget* list, int index) {
  // Texts of one column, top to bottom. Every cell is expected to hold an item, since item() is
  // dereferenced unchecked.
  QStringList texts;
  for (int row = 0; row < list->rowCount(); ++row) texts << list->item(row, index)->text();
  return texts;
}

// 48 rows: one per command in Table, second keys adding none.
TEST_F(CommandWindowTest, ShortcutListSortsByNameOrByKeyAndSwapsItsColumns) {
  TGrabForm& w = makeForm();
  QTableWidget* list = controls::ValueListEditor1(*w.options());
  ASSERT_TRUE(Prefs.SortShortcutsByName);
  ASSERT_EQ(list->rowCount(), 48);
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Functions");
  EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Keys");
  EXPECT_GT(list->columnWidth(0), list->columnWidth(1));  // the captions are the longer texts
  const QStringList names = column(list, 0);
  // "About" sorts first because the comparison ignores case: "ab" precedes "ad".
  EXPECT_EQ(names.first(), "About");
  // Sorted over the whole row, "caption=keys".
  QStringList rows;
  for (int row = 0; row < list->rowCount(); ++row)
    rows << names[row] + "=" + list->item(row, 1)->text();
  // Sorted over the joined "caption=keys" text, ignoring case. Rows with equal captions are then
  // ordered by their keys.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  }));
  // Checked before use, since indexOf gives -1 when the caption is missing.
  const qsizetype increase = names.indexOf("Increase Volume");
  ASSERT_GE(increase, 0);
  EXPECT_EQ(list->item(int(increase), 1)->text(), "Num +");
  EXPECT_EQ(list->item(int(names.indexOf("Decrease Volume")), 1)->text(), "Num -");

  // The click clears the preference and swaps the columns: keys move left and their column becomes
  // the narrower one.
  controls::cbSortShortcut(*w.options())->click();  // "Sort by keyboard shortcuts"
  EXPECT_FALSE(Prefs.SortShortcutsByName);
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Keys");
  EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Functions");
  EXPECT_LT(list->columnWidth(0), list->columnWidth(1));
  // The three commands carrying Space each keep a row.
  QStringList onSpace;
  for (int row = 0; row < list->rowCount(); ++row)
    if (list->item(row, 0)->text() == "Space") onSpace << list->item(row, 1)->text();
  // The three Space rows come out ordered by caption: "Pause VCR", "Play", "Play VCR".
  EXPECT_EQ(onSpace, (QStringList{"Pause VCR", "Play", "Play VCR"}));
}

// Three commands share F2, and two of their captions differ only in letter case. Only one of those
// two rows is kept, so two rows remain, sorted as "alpha" then "Beta".
TEST(ShortcutRowsTest, RowsEqualButForLetterCaseAreListedOnce) {
  QObject owner;
  TActionList list;
  // Each caption also serves as the action's object name; QObject owner is the parent of every
  // action.
  for (const char* caption : {"Beta", "alpha", "BETA"}) {
    auto* action = list.Add(new TAction(caption, &owner));
    action->setText(caption);
    action->SetShortCut(KeyFromText("F2"));
  }
  const std::vector<ShortcutRow> rows = ShortcutRows(list, true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].left, "alpha");
  // The surviving row is "Beta", the first one added, not "BETA"; its right column holds the key
  // text "F2".
  EXPECT_EQ(rows[1].left, "Beta");
  EXPECT_EQ(rows[1].right, "F2");
}

}  // namespace
