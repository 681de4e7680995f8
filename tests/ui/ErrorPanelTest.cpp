// The error panel: its text, closing it, fatal messages closing the window, and what the
// start-up checks leave on it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/text/restext.h"
#include "tests/ui/CommandFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/panels/Erreur_unit.h"

namespace {

using window::CommandWindowTest;

// The closing help paragraph of the panel text; the expected values below replace each "\n" in it
// with "\r\n", because PanelText ends its lines with CR LF.
const QString HelpText = QStringLiteral(
    "\n\nIf you want help about Pictorel, tips and informations, updates, then visit my "
    "webpage.\n\n"
    "You may also send me an e-mail, but don't forget to tell me which software you used, what is "
    "your operating system, the video file and his codec... and be aware that I have no time to "
    "answer all the e-mails that I receive.");

// The percent signs in the message ("100%s", "50%") check that the message is put in as it stands
// and is not read as a format. In the ordinary head line the place where the fatal one says
// "fatale" is left empty, so two spaces stand between "Pictorel" and "on".
TEST(ErrorPanelText, OrdinaryAndFatalHeadLinesAndAMessageKeptAsItIs) {
  EXPECT_EQ(TErreur_Frame::PanelText("The file 100%s.avi is 50% gone", false),
            "An error occured with Pictorel  on your system.\r\n\r\n"
            "The file 100%s.avi is 50% gone" +
                QString(HelpText).replace("\n", "\r\n"));
  // For the fatal case only the head line, the blank line and the message are compared, not the
  // help text after them.
  EXPECT_TRUE(TErreur_Frame::PanelText("x", true).startsWith(
      "An error occured with Pictorel fatale on your system.\r\n\r\nx\r\n"));
}

// The state of the panel when start-up reports nothing: hidden, its fixed texts in place and an
// empty message box.
TEST_F(CommandWindowTest, StartsWithNoReportWhenTheMediaFrameworkHasEverything) {
  TGrabForm& w = makeForm();
  EXPECT_FALSE(controls::Erreur_Frame1(w)->isVisible());
  EXPECT_EQ(w.errorPanel()->labErreur->text(), "Error of Pictorel");
  EXPECT_EQ(w.errorPanel()->OkBtn->toolTip(),
            "Accept the \"Read/Write\" mode\nin order to modify the registry.");
  EXPECT_TRUE(w.errorPanel()->linkHomepage->text().contains("Homepage"));
  EXPECT_TRUE(w.errorPanel()->Memo2->toPlainText().isEmpty());
}

TEST_F(CommandWindowTest, OrdinaryMessageShowsInFrontAndOkOnlyHidesIt) {
  TGrabForm& w = makeForm();
  w.ShowError("first", false);
  w.ShowError("second", false);  // replaces the first
  EXPECT_TRUE(controls::Erreur_Frame1(w)->isVisible());
  // Either OK holds the focus, or no widget in the test application has focus at all; both are
  // accepted.
  EXPECT_TRUE(w.errorPanel()->OkBtn->hasFocus() || !QApplication::focusWidget());
  // The message sits between blank lines in the box, and the second call replaced the text of the
  // first rather than adding to it.
  EXPECT_TRUE(w.errorPanel()->Memo2->toPlainText().contains("\n\nsecond\n\n"));
  EXPECT_FALSE(w.errorPanel()->Memo2->toPlainText().contains("first"));
  // Reset just before the key press, so that the check after it shows the press set the flag.
  ErrorPanelClosed = false;

  // Return on the focused OK accepts the message, as a click does.
  press(w.errorPanel()->OkBtn, Qt::Key_Return);
  EXPECT_FALSE(controls::Erreur_Frame1(w)->isVisible());
  EXPECT_TRUE(ErrorPanelClosed);
  // An ordinary message only hides the panel: the window stays open and its source is kept.
  EXPECT_TRUE(w.isVisible());
  EXPECT_NE(w.session().CurrentSource(), nullptr);
}

// One way of closing a fatal message: byEscape sends Escape to the window, otherwise OK is
// clicked.
struct FatalCloser {
  const char* name;
  bool byEscape;
};

void PrintTo(const FatalCloser& c, std::ostream* out) { *out << c.name; }

class FatalMessageTest : public CommandWindowTest,
                         public ::testing::WithParamInterface<FatalCloser> {};

TEST_P(FatalMessageTest, ClosingAFatalMessageAsksAboutThePreferencesThenClosesTheWindowOnce) {
  TGrabForm& w = makeForm();
  // With SaveOnQuit off, closing asks the quit question; the scripted dialogs give it the answer
  // No.
  Prefs.SaveOnQuit = false;
  dialogs.answers = {DialogButton::No};
  w.ShowError("The filter is missing", true);
  if (GetParam().byEscape)
    press(&w, Qt::Key_Escape);
  else
    w.errorPanel()->OkBtn->click();

  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.session().CurrentSource(), nullptr);  // the close path ran
  // The expected question is QuitPromptText with both of its %s filled with "Pictorel".
  const QString question = restext::FillPercentS(restext::QuitPromptText, {"Pictorel", "Pictorel"});
  // Exactly one dialog text: a second close of the window would have asked again.
  EXPECT_EQ(dialogs.texts(), QStringList{question});  // asked once: the window closed once
}

INSTANTIATE_TEST_SUITE_P(Closers, FatalMessageTest,
                         ::testing::Values(FatalCloser{"OkButton", false},
                                           FatalCloser{"Escape", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With SaveOnQuit on, F10 hides the fatal panel without closing the window, and the program only
// ends at the next Escape.
TEST_F(CommandWindowTest, FatalMessageHiddenBySettingsKeepsTheProgramUntilTheNextEscape) {
  TGrabForm& w = makeForm();
  Prefs.SaveOnQuit = true;
  w.ShowError("The filter is missing", true);
  press(&w, Qt::Key_F10);
  EXPECT_FALSE(controls::Erreur_Frame1(w)->isVisible());
  EXPECT_TRUE(w.isVisible());
  press(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

// The callback runs once the load error is shown, inside LoadVideoFile. It hides the panel with
// F10 and, 50 ms later from within that same wait, checks that the file source is still current
// before Escape ends the wait.
TEST_F(CommandWindowTest, LoadFailureWaitGoesOnWhileSettingsHideThePanelUntilEscape) {
  TGrabForm& w = makeForm();
  bool panelHidden = false;
  bool stillWaiting = false;
  whenErrorShown([&] {
    press(&w, Qt::Key_F10);
    panelHidden = !controls::Erreur_Frame1(w)->isVisible();
    QTimer::singleShot(50, &w, [&] {
      // The dynamic_cast succeeds only while the current source is still a TgrabFile, that is
      // while the failed load is still waiting.
      stillWaiting = dynamic_cast<TgrabFile*>(w.session().CurrentSource()) != nullptr;
      press(&w, Qt::Key_Escape);
    });
  });
  w.LoadVideoFile("/v/missing.avi");
  EXPECT_TRUE(panelHidden);
  EXPECT_TRUE(stillWaiting);
  // Once the wait has ended, the window falls back to the empty TGrab source.
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));
}

}  // namespace
