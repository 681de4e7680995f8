// The About panel and its command, the Secret command (hidden mode) and the end on a
// termination signal.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <csignal>

#include "core/sources/FlagWait.h"
#include "tests/ui/PicturesFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/panels/aproposUnit.h"
#include "ui/panels/optionsunit.h"

namespace pictures {
namespace {

// Both helpers go through form, so each test calls makeForm before using them.
class AboutTest : public PicturesTest {
 protected:
  TAproposFrame& about() { return *form->aproposFrame(); }
  void pressF1() { QTest::keyClick(form.get(), Qt::Key_F1); }
};

// The version label and the memo stay empty until the panel is first shown, while the close label
// and the two links already carry their fixed text.
TEST_F(AboutTest, PanelIsEmptyUntilShown) {
  makeForm();
  EXPECT_TRUE(controls::AproposFrame1(*form)->isHidden());
  EXPECT_TRUE(about().RxLabel1->text().isEmpty());
  EXPECT_TRUE(about().Memo1->toPlainText().isEmpty());
  EXPECT_EQ(about().labFermerF6->text(), "Click here or type F6 \nto close this panel");
  EXPECT_TRUE(about().linkHomepage->text().contains("Homepage"));
  EXPECT_TRUE(about().linkMail->text().contains("E-mail"));
}

// F1 toggles: the first press shows the panel and moves the checked state from the picture panel's
// action and button to the about ones, and the second press moves it back. The memo must hold the
// build date and no leftover "%s", so its text was formatted. The mail link carries the version
// label in its subject with each space encoded as %20.
TEST_F(AboutTest, F1TwiceShowsTheAboutPanelThenThePicturePanelAgain) {
  makeForm();
  pressF1();
  EXPECT_FALSE(controls::AproposFrame1(*form)->isHidden());
  EXPECT_TRUE(form->AproposActionChecked());
  EXPECT_TRUE(controls::AProposBtn(*form)->isChecked());
  EXPECT_FALSE(form->ImagePanelActionChecked());
  EXPECT_EQ(about().RxLabel1->text(), "Pictorel 4.1.3 En");
  const QString text = about().Memo1->toPlainText();
  EXPECT_TRUE(text.contains("Velmoran"));
  EXPECT_TRUE(text.contains(form->BuildDateText));
  EXPECT_FALSE(text.contains("%s"));
  // The streamed link text is printed only when the expectation fails.
  EXPECT_TRUE(about().linkMail->text().contains("subject=About%20Pictorel%204.1.3%20En"))
      << about().linkMail->text().toStdString();

  pressF1();
  EXPECT_TRUE(controls::AproposFrame1(*form)->isHidden());
  EXPECT_FALSE(form->AproposActionChecked());
  EXPECT_TRUE(form->ImagePanelActionChecked());
  EXPECT_TRUE(controls::ImagetteBtn(*form)->isChecked());
}

// F10 opens the settings first. F1 replaces them, and the close label, clicked with the mouse,
// returns to the picture panel and not to the settings.
TEST_F(AboutTest, AboutReplacesTheSettingsAndItsCloseLabelBringsThePictureBack) {
  makeForm();
  QTest::keyClick(form.get(), Qt::Key_F10);
  EXPECT_TRUE(form->optionsActionChecked());
  pressF1();
  EXPECT_FALSE(form->optionsActionChecked());
  EXPECT_TRUE(controls::OptionsFrame1(*form)->isHidden());
  EXPECT_FALSE(controls::AproposFrame1(*form)->isHidden());

  QTest::mouseClick(about().labFermerF6, Qt::LeftButton);
  EXPECT_TRUE(controls::AproposFrame1(*form)->isHidden());
  EXPECT_TRUE(form->ImagePanelActionChecked());
  EXPECT_FALSE(form->AproposActionChecked());
}

// The panel takes the picture panel's place. It sits at x 0 while the picture panel is on the
// left, and at Panel4's x (438 in this window) once ImagetteGaucheAction has moved it to the
// right. F1 is pressed before the switch so that the panel is hidden while the side changes.
TEST_F(AboutTest, PanelCoversThePicturePanelOnEitherSide) {
  makeForm();
  pressF1();
  EXPECT_EQ(controls::AproposFrame1(*form)->x(), 0);
  pressF1();
  form->ImagetteGaucheAction->Execute();  // picture panel to the right
  // If the action did not toggle, the position checks below would test the wrong side, so the test
  // stops here.
  ASSERT_FALSE(form->ImagetteGaucheActionChecked());
  pressF1();
  EXPECT_EQ(controls::AproposFrame1(*form)->x(), controls::Panel4(*form)->x());
  EXPECT_EQ(controls::AproposFrame1(*form)->x(), 438);
}

TEST_F(AboutTest, F1HidesTheErrorPanelWithoutEndingItsWait) {
  makeForm();
  form->ShowError("something failed", false);
  // The flag is reset after ShowError, so the check shows that F1 only hid the frame and did not
  // mark the error's wait as over.
  ErrorPanelClosed = false;
  pressF1();
  EXPECT_TRUE(controls::Erreur_Frame1(*form)->isHidden());
  EXPECT_FALSE(ErrorPanelClosed);
}

// dialogs is scripted: each question takes the next queued answer and is recorded in shown. A No
// leaves hidden mode off and the window visible.
TEST_F(AboutTest, SecretAnsweredNoChangesNothing) {
  makeForm();
  dialogs.answers.push_back(DialogButton::No);
  form->SecretAction->Execute();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text,
            "Do you really want to hide completely Pictorel?\r\n"
            "If you do, only ending its process (kill, system monitor) can close the program.");
  EXPECT_EQ(dialogs.shown[0].buttons,
            std::vector<DialogButton>({DialogButton::Yes, DialogButton::No}));
  EXPECT_FALSE(form->HiddenMode());
  EXPECT_TRUE(form->isVisible());
}

// BitBtn2 of the options asks the same question; the queued No keeps the window shown.
TEST_F(AboutTest, SecretButtonOfTheOptionsAsksToo) {
  makeForm();
  dialogs.answers.push_back(DialogButton::No);
  controls::BitBtn2(options())->click();
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

// After Yes the window is hidden but not torn down. The 50 ms wait lets queued events run, so a
// lastWindowClosed emission would set the flag. The flag stays false, so hiding does not end the
// application.
TEST_F(AboutTest, HiddenWindowKeepsTheProgramRunning) {
  makeForm();
  bool lastClosed = false;
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, form.get(),
                   [&] { lastClosed = true; });
  dialogs.answers.push_back(DialogButton::Yes);
  form->SecretAction->Execute();
  EXPECT_TRUE(form->HiddenMode());
  EXPECT_TRUE(form->isHidden());
  EXPECT_FALSE(form->isTornDown());
  QTest::qWait(50);
  EXPECT_FALSE(lastClosed);
}

// The window is hidden first, so no one is there to answer, and shown is cleared so that only
// dialogs after the signal count. CloseOnTerminationSignals must run before raise, or SIGTERM's
// default action would end the test process. WaitUntil polls for up to 5000 ms for the teardown.
TEST_F(AboutTest, TerminationSignalClosesThroughTheClosePathWithoutQuestions) {
  makeForm();
  Prefs.SaveOnQuit = false;  // the quit question would come, were someone there to answer
  dialogs.answers.push_back(DialogButton::Yes);
  form->SecretAction->Execute();
  dialogs.shown.clear();
  form->CloseOnTerminationSignals();
  std::raise(SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return form->isTornDown(); }, 5000));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(QFile::exists(where.userFile));  // not saved: nobody said so
}

}  // namespace
}  // namespace pictures
