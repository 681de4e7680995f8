// The preferences and the window: loading them into the controls at the first show, reading
// them back for a save, and the question at closing. Every store lives in a temporary folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "core/settings/IniFile.h"
#include "tests/ui/PicturesFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/desktop/QtDialogs.h"
#include "ui/widgets/NeedleGauge.h"

namespace {

using pictures::PicturesTest;

QString stored(const QString& file, const QString& key) {
  return IniFile::load(file).value(PrefsSectionName, key).value_or(QStringLiteral("<none>"));
}

// The quit question is compared whole, carriage-return line breaks included, in
// AnswerDecidesWhatIsSaved. Any change to its wording must be made here as well.
const QString QuitQuestion = QStringLiteral(
    "Do you want to save the preferences of Pictorel to find them again at next start?\r\n\r\n"
    "If you answer \"All\", then Pictorel will save them automatically when quitting.");

// No ini exists in any location, so every value comes from the defaults. The window is centred for
// its 686x541 size. On a 1920x1080 screen that gives (1234/2, 539/2) = (617, 269), since integer
// division drops the half.
TEST_F(PicturesTest, FirstStartTakesTheDefaultsAndCentresTheWindow) {
  TGrabForm& window = makeForm();
  const QSize screen = window.screen()->geometry().size();
  EXPECT_EQ(Prefs.PrefsStore, StoreRegistry);
  EXPECT_EQ(controls::rgPrefs(options())->ItemIndex(), 0);
  EXPECT_EQ(window.pos(), QPoint((screen.width() - 686) / 2, (screen.height() - 541) / 2));
  EXPECT_EQ(Prefs.PicturesFolder, path("Pictures/"));
  // Loading the defaults creates the pictures folder. The folder field and the destination label
  // carry the trailing slash.
  EXPECT_TRUE(QFileInfo(path("Pictures")).isDir());
  EXPECT_EQ(controls::deDossierSave(options())->text(), path("Pictures/"));
  EXPECT_EQ(Prefs.JpegQuality, 50);
  EXPECT_TRUE(controls::rbNumero(options())->isChecked());
  EXPECT_TRUE(controls::cbConfirm(options())->isChecked());
  EXPECT_EQ(controls::DestLab(window)->text(), path("Pictures/Pictorel_0000.bmp"));
  // Loading alone leaves the user file unwritten.
  EXPECT_FALSE(QFileInfo::exists(where.userFile)) << "loading writes nothing";
}

// Only the program ini holds values. The store therefore reads as StoreProgramIni, item 2 of the
// radio group. The saved position (Left 20, Top 10) is taken as is.
TEST_F(PicturesTest, StoredPreferencesReachTheControlsAndWhatTheyDrive) {
  writeIni(
      where.programIni,
      QStringLiteral(
          "Top=10\nLeft=20\n"
          "Sauver préférences en quittant=1\nExtension de l'image=1\n"
          "Qualité de la compression Jpeg=150\nRatio de l'image=2\nAjouter au nom de l'image=0\n"
          "Racine=Trip\nLongueur de Racine=5\nNb de Digits=6\nTri des raccourcis par nom=0\n"
          "Confirmer Delete=0\nMute=1\nDeinterlace=1\nVolume=40\n"
          "Dossier Images=%1\nUtiliser nom vidéo=0\nLimiter longueur=0\nImagette Gauche=0\n")
          .arg(path("stored")));
  TGrabForm& window = makeForm();

  EXPECT_EQ(Prefs.PrefsStore, StoreProgramIni);
  EXPECT_EQ(controls::rgPrefs(options())->ItemIndex(), 2);
  EXPECT_EQ(window.pos(), QPoint(20, 10));
  EXPECT_TRUE(controls::cbPrefsQuittant(options())->isChecked());
  EXPECT_FALSE(controls::cbImagetteGauche(options())->isChecked());
  // With "Imagette Gauche=0" the picture panel is at the left edge and Panel4 is moved to x 438.
  EXPECT_EQ(controls::Panel3(window)->x(), 0);
  EXPECT_EQ(controls::Panel4(window)->x(), 438);
  EXPECT_EQ(controls::rgImageExtension(options())->ItemIndex(), 1);
  EXPECT_FALSE(controls::GroupBox2(options())->isHidden());
  // A stored quality of 150 is held to the slider's top, 100. Prefs keeps the held value, not the
  // stored one.
  EXPECT_EQ(controls::TrackBar1(options())->value(), 100);
  EXPECT_EQ(Prefs.JpegQuality, 100) << "held to the slider's range";
  EXPECT_EQ(controls::rgImageRatio(options())->ItemIndex(), 2);
  // Ratio choice 2 gives a 384x216 video area, which is 16:9 (384 × 9 / 16 = 216).
  EXPECT_EQ(controls::VideoWindow1(window)->geometry(), QRect(24, 120, 384, 216));
  // "Ajouter au nom de l'image=0" selects the timecode suffix. That hides the digit count, which
  // still holds its stored 6, and the sample number field shows six zeros.
  EXPECT_TRUE(controls::rbTimecode(options())->isChecked());
  EXPECT_TRUE(controls::DigitsEdit(options())->isHidden());
  EXPECT_EQ(controls::NomRacineEdit(options())->text(), "Trip");
  EXPECT_EQ(controls::RacineLengthEdit(options())->value(), 5);
  EXPECT_EQ(controls::DigitsEdit(options())->value(), 6);
  EXPECT_EQ(controls::numEdit(options())->text(), "000000");
  // The box shows the inverse of the stored flag: "Tri des raccourcis par nom=0" leaves it
  // checked.
  EXPECT_TRUE(controls::cbSortShortcut(options())->isChecked());
  EXPECT_FALSE(controls::cbConfirm(options())->isChecked());
  EXPECT_TRUE(controls::cbMuteVideo(window)->isChecked());
  EXPECT_EQ(controls::GaugeVolume(window)->Progress(), 40);
  EXPECT_TRUE(controls::cbDeinterlaceImage(window)->isChecked());
  EXPECT_FALSE(controls::cbUtiliserNomVideo(options())->isChecked());
  // With "Utiliser nom vidéo=0" the length-limit box is hidden.
  EXPECT_TRUE(controls::cbLimiterLongueur(options())->isHidden());
  EXPECT_EQ(controls::deDossierSave(options())->text(), path("stored/"));
  EXPECT_TRUE(QFileInfo(path("stored")).isDir());
  // The destination joins the stored folder, root "Trip", the timecode placeholder and ".jpg" from
  // extension choice 1.
  EXPECT_EQ(controls::DestLab(window)->text(), path("stored/Trip_{timecode}.jpg"));
}

// Choices stored outside their lists (-1, 7, 5) fall back to item 0 of each. The digit count is
// held to 20 rather than reset, so the sample name ends in twenty zeros.
TEST_F(PicturesTest, ChoicesStoredOutOfRangeFallBackToTheirDefaults) {
  writeIni(
      where.userFile,
      QStringLiteral("Extension de l'image=-1\nRatio de l'image=7\nAjouter au nom de l'image=5\n"
                     "Nb de Digits=99\n"));
  TGrabForm& window = makeForm();
  EXPECT_EQ(Prefs.ImageExtension, ExtensionBmp);
  EXPECT_EQ(controls::rgImageExtension(options())->ItemIndex(), 0);
  EXPECT_EQ(Prefs.ImageRatio, RatioNative);
  EXPECT_EQ(controls::rgImageRatio(options())->ItemIndex(), 0);
  EXPECT_EQ(Prefs.NameSuffixKind, SuffixRunningNumber);
  EXPECT_TRUE(controls::rbNumero(options())->isChecked());
  EXPECT_EQ(Prefs.Digits, 20);
  EXPECT_EQ(controls::numEdit(options())->text().size(), 20);
  EXPECT_TRUE(controls::DestLab(window)->text().endsWith("_00000000000000000000.bmp"));
}

// A stored place at -20000 lies on no screen. It is dropped and the window is centred as at a
// first start.
TEST_F(PicturesTest, PlaceOffEveryScreenIsNotUsed) {
  writeIni(where.userFile, QStringLiteral("Top=-20000\nLeft=-20000\n"));
  TGrabForm& window = makeForm();
  const QSize screen = window.screen()->geometry().size();
  EXPECT_EQ(window.pos(), QPoint((screen.width() - 686) / 2, (screen.height() - 541) / 2));
}

// One stored ini text, with the format, PNG level and name ending it must produce.
struct FormatCase {
  const char* stored;
  ImageExtensionChoice format;
  int compression;
  const char* extension;
};

// The PNG level defaults to 6 when its key is absent. A level of 12 is held to 9 and -4 to 0. An
// unknown format 3 reads as BMP, while its level is still read and held.
TEST_F(PicturesTest, StoredFormatsReadAsTheirOwnAndAFormatOfANewerProgramAsBmp) {
  const FormatCase cases[] = {
      {"Extension de l'image=0\n", ExtensionBmp, 6, ".bmp"},
      {"Extension de l'image=1\n", ExtensionJpeg, 6, ".jpg"},
      {"Extension de l'image=2\nCompression Png=9\n", ExtensionPng, 9, ".png"},
      // Written by a program that knows more formats than this one, or a level it does not.
      {"Extension de l'image=3\nCompression Png=12\n", ExtensionBmp, 9, ".bmp"},
      {"Extension de l'image=2\nCompression Png=-4\n", ExtensionPng, 0, ".png"},
  };
  for (const FormatCase& c : cases) {
    writeIni(where.userFile, QString::fromUtf8(c.stored));
    TGrabForm& window = makeForm();
    EXPECT_EQ(Prefs.ImageExtension, c.format) << c.stored;
    EXPECT_EQ(controls::rgImageExtension(options())->ItemIndex(), int(c.format)) << c.stored;
    EXPECT_EQ(Prefs.PngCompression, c.compression) << c.stored;
    EXPECT_EQ(controls::PngCompressionBar(options())->value(), c.compression) << c.stored;
    // The PNG compression group is shown only while PNG is the chosen format.
    EXPECT_EQ(controls::gbPngCompression(options())->isHidden(), c.format != ExtensionPng);
    EXPECT_TRUE(controls::DestLab(window)->text().endsWith(c.extension)) << c.stored;
    // The window and Prefs are reset before the next case overwrites the user file. A window made
    // by the previous case is gone before the next one loads, and no value carries over into a
    // case that omits its key.
    form.reset();
    Prefs = TPrefs();
  }
}

// Every control is moved off its first-start value, saved and read back. A field that survives
// only one direction would break the equality with Prefs.
TEST_F(PicturesTest, ControlsToPrefsSavesWhatTheControlsShowAndLoadsBackTheSame) {
  TGrabForm& window = makeForm();
  controls::rgImageExtension(options())->Item(1)->click();
  controls::TrackBar1(options())->setValue(77);
  controls::rgImageRatio(options())->Item(1)->click();
  controls::rbTimecode(options())->click();
  controls::NomRacineEdit(options())->setText("Saved root");
  controls::RacineLengthEdit(options())->setValue(12);
  controls::DigitsEdit(options())->setValue(3);
  controls::cbSortShortcut(options())->click();
  controls::cbConfirm(options())->click();
  controls::cbLimiterLongueur(options())->click();
  controls::cbImagetteGauche(options())->click();
  controls::deDossierSave(options())->setText(path("typed"));  // typed: taken at the save
  controls::cbDeinterlaceImage(window)->click();
  controls::PngCompressionBar(options())->setValue(2);
  controls::cbWriteOrigin(options())->click();
  window.move(33, 44);

  // From the default store the save lands in the user file. The typed folder gains its trailing
  // slash and the moved position is written.
  window.ControlsToPrefs();
  ASSERT_TRUE(QFileInfo::exists(where.userFile));
  EXPECT_EQ(stored(where.userFile, "Dossier Images"), path("typed/"));
  EXPECT_EQ(stored(where.userFile, "Confirmer Delete"), "0");
  EXPECT_EQ(stored(where.userFile, "Version"), "Pictorel 4.1.3 En by Velmoran");
  EXPECT_EQ(stored(where.userFile, "Left"), "33");

  TPrefs loaded;
  // Reads the same locations with a 1024x768 screen. The place (33, 44) is on that screen, so it
  // is kept and equals what was saved.
  LoadPrefs(loaded, where, QSize(1024, 768));
  EXPECT_EQ(loaded, Prefs);
  EXPECT_EQ(loaded.ImageExtension, ExtensionJpeg);
  EXPECT_EQ(loaded.JpegQuality, 77);
  EXPECT_EQ(loaded.ImageRatio, RatioForced4x3);
  EXPECT_EQ(loaded.NameSuffixKind, SuffixTimecode);
  EXPECT_EQ(loaded.Root, "Saved root");
  EXPECT_EQ(loaded.RootLength, 12);
  EXPECT_EQ(loaded.Digits, 3);
  EXPECT_FALSE(loaded.SortShortcutsByName);
  EXPECT_FALSE(loaded.LimitLength);
  EXPECT_FALSE(loaded.PictureAtLeft);
  EXPECT_TRUE(loaded.DeinterlacePictures);
  EXPECT_EQ(loaded.PngCompression, 2);
  EXPECT_FALSE(loaded.WriteOrigin);
  EXPECT_EQ(loaded.WindowLeft, 33);
  EXPECT_EQ(loaded.WindowTop, 44);
}

// The scripted answer, whether closing writes the user file, and whether saving on quit is then
// stored as on.
struct QuitCase {
  const char* name;
  DialogButton answer;
  bool saved;
  bool saveOnQuitAfter;
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class QuitQuestionTest : public PicturesTest, public ::testing::WithParamInterface<QuitCase> {};

// The first window closes with the scripted answer. A second window then loads what was saved and
// closes with No. It must not ask only when "All" turned saving on quit on.
TEST_P(QuitQuestionTest, AnswerDecidesWhatIsSaved) {
  const QuitCase& c = GetParam();
  TGrabForm& window = makeForm();
  controls::NomRacineEdit(options())->setText("At closing");
  dialogs.answers = {c.answer};
  window.close();

  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, QuitQuestion);
  EXPECT_EQ(dialogs.shown[0].buttons,
            (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::All}));
  EXPECT_EQ(QFileInfo::exists(where.userFile), c.saved);
  if (c.saved) {
    EXPECT_EQ(stored(where.userFile, "Racine"), "At closing");
    EXPECT_EQ(stored(where.userFile, "Sauver préférences en quittant"),
              c.saveOnQuitAfter ? "1" : "0");
  }

  // The next run: with "All" it saves without asking.
  dialogs.shown.clear();
  // Replaces the first window; the new one loads the saved file, or the defaults when nothing was
  // saved.
  TGrabForm& next = makeForm();
  controls::NomRacineEdit(options())->setText("Next closing");
  dialogs.answers = {DialogButton::No};
  next.close();
  // After Yes, saving on quit stays off, so the second close asks again. Its No leaves "At
  // closing" in the file.
  EXPECT_EQ(dialogs.shown.size(), c.saveOnQuitAfter ? 0u : 1u);
  if (c.saveOnQuitAfter) {
    EXPECT_EQ(stored(where.userFile, "Racine"), "Next closing");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitQuestionTest,
                         ::testing::Values(QuitCase{"Yes", DialogButton::Yes, true, false},
                                           QuitCase{"No", DialogButton::No, false, false},
                                           QuitCase{"All", DialogButton::All, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window never shown never loaded its preferences, so closing it neither asks nor writes.
TEST_F(PicturesTest, WindowNeverShownClosesWithoutAskingOrSaving) {
  TGrabForm& window = makeForm(false);
  window.close();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(QFileInfo::exists(where.userFile));
}

// --- The real boxes

struct ClosedCase {
  // The buttons offered and the answer expected when the box is left with Escape.
  const char* name;
  std::vector<DialogButton> buttons;
  DialogButton answer;
};

void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

// Uses the real message boxes, with no window or fixture.
class ClosedBoxTest : public ::testing::TestWithParam<ClosedCase> {};

// Presses a key or a button of the box that opens next, once it is open.
void whenBoxOpens(std::function<void(QMessageBox*)> act) {
  // Ask blocks in the box's own event loop, so this timer polls every 10 ms from inside that loop.
  // It stops and frees itself at the first box found, so each call acts on one box. It must be
  // started before Ask is called.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(box);
    }
  });
  timer->start();
}

// Ask takes a braced list, so each list length the tests use (1, 3 and 4) is spelled out.
DialogButton askThroughABox(const std::vector<DialogButton>& buttons) {
  QtDialogs real;
  switch (buttons.size()) {
    case 1:
      return real.Ask("?", {buttons[0]});
    case 3:
      return real.Ask("?", {buttons[0], buttons[1], buttons[2]});
    default:
      return real.Ask("?", {buttons[0], buttons[1], buttons[2], buttons[3]});
  }
}

// Escape gives No for the quit question, Cancel for the overwrite box and Ok for a lone message,
// and never Yes.
TEST_P(ClosedBoxTest, ClosingWithoutChoosingNeverMeansYes) {
  whenBoxOpens([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(askThroughABox(GetParam().buttons), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ClosedBoxTest,
    ::testing::Values(ClosedCase{"QuitQuestion",
                                 {DialogButton::Yes, DialogButton::No, DialogButton::All},
                                 DialogButton::No},
                      ClosedCase{"Overwrite",
                                 {DialogButton::Yes, DialogButton::No, DialogButton::Cancel,
                                  DialogButton::YesToAll},
                                 DialogButton::Cancel},
                      ClosedCase{"Message", {DialogButton::Ok}, DialogButton::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

// The mnemonic markers are stripped and the texts sorted, because the box lays its buttons out by
// role and not in the order given.
TEST(QtDialogsTest, BoxOffersTheProgramsButtonTextsAndReturnsTheOneClicked) {
  QStringList texts;
  whenBoxOpens([&texts](QMessageBox* box) {
    for (QAbstractButton* button : box->buttons()) texts << button->text().remove(u'&');
    for (QAbstractButton* button : box->buttons())
      if (button->text().remove(u'&') == "Yes to All") button->click();
  });
  EXPECT_EQ(askThroughABox({DialogButton::Yes, DialogButton::No, DialogButton::Cancel,
                            DialogButton::YesToAll}),
            DialogButton::YesToAll);
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"Cancel", "No", "Yes", "Yes to All"}));
}

// Letters pick their buttons. For the overwrite box A chooses YesToAll and C chooses Cancel.
TEST(QtDialogsTest, ButtonsAnswerToTheirLetters) {
  struct Case {
    std::vector<DialogButton> buttons;
    Qt::Key key;
    DialogButton answer;
  };
  // Listed in an order unlike the quit question's, so a letter must not depend on position.
  const std::vector<DialogButton> quit = {DialogButton::Yes, DialogButton::All, DialogButton::No};
  const std::vector<DialogButton> overwrite = {DialogButton::Yes, DialogButton::No,
                                               DialogButton::Cancel, DialogButton::YesToAll};
  const Case cases[] = {{quit, Qt::Key_Y, DialogButton::Yes},
                        {quit, Qt::Key_A, DialogButton::All},
                        {quit, Qt::Key_N, DialogButton::No},
                        {overwrite, Qt::Key_A, DialogButton::YesToAll},
                        {overwrite, Qt::Key_C, DialogButton::Cancel},
                        {overwrite, Qt::Key_N, DialogButton::No}};
  for (const Case& c : cases) {
    whenBoxOpens([&c](QMessageBox* box) {
      QTest::keyClick(box, c.key);
      // If the letter matched nothing, the box is rejected after 3 s. The case then fails on the
      // reject's answer instead of hanging. Because the timer belongs to the box, it goes with the
      // box when the box closes first.
      QTimer::singleShot(3000, box, [box] { box->reject(); });  // a letter that did nothing
    });
    EXPECT_EQ(askThroughABox(c.buttons), c.answer) << QKeySequence(c.key).toString().toStdString();
  }
}

// A quit question closed from its title bar, read through QuitPrompt with a real box, gives
// DontSave.
TEST(QtDialogsTest, QuitQuestionClosedWithoutChoosingSavesNothing) {
  whenBoxOpens([](QMessageBox* box) { box->close(); });
  QtDialogs real;
  EXPECT_EQ(QuitPrompt(false, real), QuitSaving::DontSave);
}

}  // namespace
