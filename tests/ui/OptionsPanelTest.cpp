// The options panel: its tabs and texts, what its controls show and hide, the number and digits
// fields, and how the Settings and Image panel commands show and hide it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "tests/ui/PicturesFixture.h"
#include "tests/ui/WindowControls.h"

namespace {

using pictures::PicturesTest;

// There are four tabs in this order, and the panel opens on index 2, Advanced.
TEST_F(PicturesTest, PanelHasFourTabsAndOpensOnAdvanced) {
  makeForm();
  QTabWidget* tabs = controls::PageControl1(options());
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), "Shortcuts");
  EXPECT_EQ(tabs->tabText(1), "Preferences");
  EXPECT_EQ(tabs->tabText(2), "Advanced");
  EXPECT_EQ(tabs->tabText(3), "Pictures");
  EXPECT_EQ(tabs->currentIndex(), 2);
  EXPECT_EQ(controls::labFermerF6(options())->text(), "Click here to close this panel(F6)");
  EXPECT_EQ(controls::labFermerF6(options())->cursor().shape(), Qt::PointingHandCursor);
  // Items lists the group's choices in order. Index 2, the program ini file, is the one the store
  // test later clicks.
  EXPECT_EQ(controls::rgPrefs(options())->Items(), (QStringList{"In the user configuration folder",
                                                     "ini file in the system configuration folder",
                                                     "ini file in the Pictorel folder"}));
  EXPECT_EQ(controls::rgImageExtension(options())->Items(), (QStringList{"bmp", "jpeg", "png"}));
  EXPECT_EQ(controls::rgImageRatio(options())->Items(), (QStringList{"normal", "force 4x3", "force 16x9"}));
  // The datecode choice exists but stays hidden.
  EXPECT_TRUE(controls::rbDatecode(options())->isHidden());
  EXPECT_EQ(controls::BitBtn2(options())->text(), "Secret");
  // Label1 shows the JPEG quality, which defaults to 50.
  EXPECT_EQ(controls::Label1(options())->text(), "50");
}

TEST_F(PicturesTest, HintsShowTheirLineBreaksAndTheProductName) {
  makeForm();
  EXPECT_EQ(controls::cbConfirm(options())->toolTip(),
            "If checked, then an existing picture file will not be deleted\n"
            "without asking you for a confirmation.");
  EXPECT_EQ(controls::sbSavePrefs(options())->toolTip(), "Save the preferences of Pictorel");
  EXPECT_EQ(controls::LabelSauverNow(options())->toolTip(), "Save the preferences of Pictorel");
  EXPECT_EQ(controls::rgImageRatio(options())->toolTip(),
            "Set the format of image:\neither the native format of the video\n"
            "either force 4x3\neither force 16x9");
  EXPECT_EQ(controls::deDossierSave(options())->toolTip(),
            "Folder where the pictures are saved. \n"
            "Can be changed here, or with a button on the toolbar.");
  // Every listed control must carry a non-empty hint with no carriage return. Its object name is
  // printed on failure.
  for (QWidget* control : std::initializer_list<QWidget*>{
           controls::cbSortShortcut(options()), controls::cbPrefsQuittant(options()), controls::sbDeletePrefs(options()),
           controls::rgPrefs(options()), controls::cbUtiliserNomVideo(options()), controls::cbLimiterLongueur(options()),
           controls::BitBtn2(options()), controls::rgImageExtension(options()), controls::GroupBox2(options()), controls::TrackBar1(options()),
           controls::NomRacineEdit(options()), controls::rbNumero(options()), controls::rbTimecode(options()),
           controls::gbPngCompression(options()), controls::PngCompressionBar(options()),
           controls::cbWriteOrigin(options())}) {
    EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
    EXPECT_FALSE(control->toolTip().contains('\r')) << control->objectName().toStdString();
  }
}

// The limit box shows only while the video name is used. The length label and field need both
// boxes ticked.
struct VisibilityCase {
  bool useVideoName;
  bool limitLength;
  bool limitBoxShown;
  bool lengthShown;
};

void PrintTo(const VisibilityCase& c, std::ostream* out) {
  *out << "video name " << c.useVideoName << ", limit " << c.limitLength;
}

class NamingVisibilityTest : public PicturesTest,
                             public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(NamingVisibilityTest, LengthControlsShowOnlyWhereTheyApply) {
  const VisibilityCase& c = GetParam();
  makeForm();
  // From the opposite states, so that each box really changes.
  controls::cbUtiliserNomVideo(options())->setChecked(!c.useVideoName);
  controls::cbLimiterLongueur(options())->setChecked(!c.limitLength);
  controls::cbLimiterLongueur(options())->setChecked(c.limitLength);
  controls::cbUtiliserNomVideo(options())->setChecked(c.useVideoName);
  // Both Prefs flags follow their boxes, whatever order the boxes were set in.
  EXPECT_EQ(Prefs.UseVideoName, c.useVideoName);
  EXPECT_EQ(Prefs.LimitLength, c.limitLength);
  EXPECT_EQ(!controls::cbLimiterLongueur(options())->isHidden(), c.limitBoxShown);
  EXPECT_EQ(!controls::labelMax(options())->isHidden(), c.lengthShown);
  EXPECT_EQ(!controls::RacineLengthEdit(options())->isHidden(), c.lengthShown);
}

INSTANTIATE_TEST_SUITE_P(Boxes, NamingVisibilityTest,
                         ::testing::Values(VisibilityCase{true, true, true, true},
                                           VisibilityCase{true, false, true, false},
                                           VisibilityCase{false, true, false, false},
                                           VisibilityCase{false, false, false, false}));

struct DigitsCase {
  const char* name;
  QString number;
  int digits;
  QString result;
};

void PrintTo(const DigitsCase& c, std::ostream* out) { *out << c.name; }

class DigitsTest : public PicturesTest, public ::testing::WithParamInterface<DigitsCase> {};

// Digits pad with leading zeros or keep the last digits. For example, 123456 cut to 3 gives 456,
// and 0 digits empties the number, leaving Pictorel_.bmp.
TEST_P(DigitsTest, DigitsPadOrCutTheNumber) {
  const DigitsCase& c = GetParam();
  TGrabForm& window = makeForm();
  controls::numEdit(options())->setText(c.number);
  controls::DigitsEdit(options())->setValue(c.digits);
  EXPECT_EQ(controls::numEdit(options())->text(), c.result);
  EXPECT_EQ(controls::DigitsEdit(options())->value(), c.digits);
  EXPECT_EQ(Prefs.Digits, c.digits);
  EXPECT_EQ(window.session().NextName().FileName, path("Pictures/Pictorel_") + c.result + ".bmp");
}

INSTANTIATE_TEST_SUITE_P(Numbers, DigitsTest,
                         ::testing::Values(DigitsCase{"PadToSix", "0000", 6, "000000"},
                                           DigitsCase{"CutToThree", "123456", 3, "456"},
                                           DigitsCase{"ZeroEmpties", "0042", 0, ""},
                                           DigitsCase{"PadShortNumber", "7", 3, "007"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Typing a number sets the digits to its length: "12" gives 2 digits, counter 12 and
// Pictorel_12.bmp, with no padding back to four.
TEST_F(PicturesTest, TypingANumberSetsTheDigitsToItsLength) {
  TGrabForm& window = makeForm();
  controls::numEdit(options())->setText("12");
  EXPECT_EQ(controls::DigitsEdit(options())->value(), 2);
  EXPECT_EQ(Prefs.Digits, 2);
  EXPECT_EQ(controls::numEdit(options())->text(), "12");
  EXPECT_EQ(window.session().PictureCounter(), 12);
  EXPECT_EQ(window.session().NextName().FileName, path("Pictures/Pictorel_12.bmp"));
}

// The quality group shows only for JPEG, item 1. Its value of 80 survives switching away and back.
TEST_F(PicturesTest, QualityGroupShowsForJpegOnlyAndKeepsTheQuality) {
  makeForm();
  controls::TrackBar1(options())->setValue(80);
  EXPECT_EQ(Prefs.JpegQuality, 80);
  EXPECT_EQ(controls::Label1(options())->text(), "80");
  controls::rgImageExtension(options())->Item(1)->click();
  EXPECT_FALSE(controls::GroupBox2(options())->isHidden());
  controls::rgImageExtension(options())->Item(0)->click();
  EXPECT_TRUE(controls::GroupBox2(options())->isHidden());
  EXPECT_EQ(Prefs.JpegQuality, 80);
}

// PNG is item 2, and its compression starts at 6. Each format shows only its own group, and the
// bar's name switches to .png.
TEST_F(PicturesTest, CompressionGroupShowsForPngOnlyAndThePngNameFollows) {
  TGrabForm& window = makeForm();
  EXPECT_TRUE(controls::gbPngCompression(options())->isHidden());
  controls::rgImageExtension(options())->Item(2)->click();
  EXPECT_EQ(Prefs.ImageExtension, ExtensionPng);
  EXPECT_FALSE(controls::gbPngCompression(options())->isHidden());
  EXPECT_TRUE(controls::GroupBox2(options())->isHidden());
  EXPECT_TRUE(controls::DestLab(window)->text().endsWith(".png"));
  EXPECT_EQ(controls::labPngCompression(options())->text(), "6");
  controls::PngCompressionBar(options())->setValue(9);
  EXPECT_EQ(Prefs.PngCompression, 9);
  EXPECT_EQ(controls::labPngCompression(options())->text(), "9");
  controls::rgImageExtension(options())->Item(1)->click();
  EXPECT_TRUE(controls::gbPngCompression(options())->isHidden());
  EXPECT_FALSE(controls::GroupBox2(options())->isHidden());
  EXPECT_EQ(Prefs.PngCompression, 9);
  // The PNG action selects item 2 and shows its group, just as clicking the item does.
  window.PngAction->Execute();  // Ctrl+P chooses it as the item does
  EXPECT_EQ(controls::rgImageExtension(options())->ItemIndex(), 2);
  EXPECT_FALSE(controls::gbPngCompression(options())->isHidden());
}

TEST_F(PicturesTest, OriginBoxIsOnByDefaultAndSetsItsPreference) {
  makeForm();
  QCheckBox* box = controls::cbWriteOrigin(options());
  EXPECT_TRUE(box->isChecked());
  // simplified() collapses the caption's line breaks and spacing before the comparison.
  EXPECT_EQ(box->text().simplified(), "Write where the picture comes from");
  box->click();
  EXPECT_FALSE(Prefs.WriteOrigin);
  box->click();
  EXPECT_TRUE(Prefs.WriteOrigin);
}

// Forcing 16:9 keeps the width and derives the height: 720 × 9 / 16 = 405 for a 720 × 576 frame.
TEST_F(PicturesTest, AspectChoiceAppliesTheAspect) {
  TGrabForm& window = makeForm();
  loadFakeFile(pictures::patternFrame(720, 576));
  controls::rgImageRatio(options())->Item(2)->click();
  EXPECT_EQ(Prefs.ImageRatio, RatioForced16x9);
  EXPECT_EQ(QSize(window.PictureWidth, window.PictureHeight), QSize(720, 405));
}

// Each click flips a default: confirm goes from on to off, save-on-quit from off to on, and
// sort-by-name from on to off.
TEST_F(PicturesTest, SimpleBoxesWriteTheirSetting) {
  makeForm();
  controls::cbConfirm(options())->click();
  EXPECT_FALSE(Prefs.ConfirmOverwrite);
  controls::cbPrefsQuittant(options())->click();
  EXPECT_TRUE(Prefs.SaveOnQuit);
  controls::cbSortShortcut(options())->click();
  EXPECT_FALSE(Prefs.SortShortcutsByName);
}

// Settings places the options frame exactly over Panel4 and hides the error frame. The Image panel
// action is unchecked while settings show, and a second run reverses all of it.
TEST_F(PicturesTest, SettingsCommandTogglesThePanelOverThePicturePanel) {
  TGrabForm& window = makeForm();
  controls::Erreur_Frame1(window)->show();
  window.optionsActionExecute();
  EXPECT_TRUE(window.optionsActionChecked());
  EXPECT_FALSE(window.ImagePanelActionChecked());
  EXPECT_TRUE(controls::OptionsFrame1(window)->isVisible());
  EXPECT_TRUE(options().isVisible());
  EXPECT_FALSE(controls::Erreur_Frame1(window)->isVisible());
  EXPECT_EQ(controls::OptionsFrame1(window)->geometry(), controls::Panel4(window)->geometry());

  window.optionsActionExecute();
  EXPECT_FALSE(window.optionsActionChecked());
  EXPECT_TRUE(window.ImagePanelActionChecked());
  EXPECT_FALSE(controls::OptionsFrame1(window)->isVisible());
  EXPECT_TRUE(controls::Panel4(window)->isVisible());
}

// After ImagetteGaucheActionExecute, the settings frame is placed at (438, 66).
TEST_F(PicturesTest, SettingsPanelCoversThePicturePanelOnTheRightToo) {
  TGrabForm& window = makeForm();
  window.ImagetteGaucheActionExecute();
  window.optionsActionExecute();
  EXPECT_EQ(controls::OptionsFrame1(window)->pos(), QPoint(438, 66));
}

// Opening settings unchecks About. Clicking the close label then acts as toggling settings off.
TEST_F(PicturesTest, CloseLabelBringsThePicturePanelBack) {
  TGrabForm& window = makeForm();
  window.setAproposActionChecked(true);
  window.optionsActionExecute();
  EXPECT_FALSE(window.AproposActionChecked());
  QTest::mouseClick(controls::labFermerF6(options()), Qt::LeftButton);
  EXPECT_FALSE(window.optionsActionChecked());
  EXPECT_TRUE(window.ImagePanelActionChecked());
  EXPECT_FALSE(controls::OptionsFrame1(window)->isVisible());
}

TEST_F(PicturesTest, DeleteAnsweredNoKeepsTheFilesButUnticksSaveOnQuit) {
  makeForm();
  writeIni(where.userFile, "Mute=1\n");
  controls::cbPrefsQuittant(options())->setChecked(true);
  // The scripted answer is returned by the confirmation question.
  dialogs.answers = {DialogButton::No};
  // Answering No keeps the stored file but unticks save-on-quit, both in the box and in Prefs.
  controls::sbDeletePrefs(options())->click();
  EXPECT_TRUE(QFileInfo::exists(where.userFile));
  EXPECT_FALSE(controls::cbPrefsQuittant(options())->isChecked());
  EXPECT_FALSE(Prefs.SaveOnQuit);
}

TEST_F(PicturesTest, DeleteAnsweredYesRemovesTheStoredPreferences) {
  makeForm();
  writeIni(where.userFile, "Mute=1\n");
  dialogs.answers = {DialogButton::Yes};
  controls::sbDeletePrefs(options())->click();
  EXPECT_FALSE(QFileInfo::exists(where.userFile));
  // Answering Yes removes the file, and a second message follows the question.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, "Pictorel has been completely erased from your system.");
}

TEST_F(PicturesTest, ChoosingTheProgramIniStoreSavesThereNext) {
  makeForm();
  // Once item 2 is chosen, a save writes the program ini and not the user file.
  controls::rgPrefs(options())->Item(2)->click();
  EXPECT_EQ(Prefs.PrefsStore, StoreProgramIni);
  controls::sbSavePrefs(options())->click();
  EXPECT_TRUE(QFileInfo::exists(where.programIni));
  EXPECT_FALSE(QFileInfo::exists(where.userFile));
}

TEST_F(PicturesTest, SecretButtonIsThereAndDoesNothingYet) {
  TGrabForm& window = makeForm();
  // Clicking Secret leaves the window shown.
  controls::BitBtn2(options())->click();
  EXPECT_FALSE(window.isHidden());
}

}  // namespace
