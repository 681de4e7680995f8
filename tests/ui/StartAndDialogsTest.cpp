// What a new user meets around loading: the file named on the command line and -h, the cursor
// while a dialog waits for the user, the pictures-folder dialog, and the scene button with
// nothing loaded.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QToolButton>
#include <cstdio>

#include "media/scenes.h"
#include "tests/ui/AutoFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/desktop/QtDialogs.h"

namespace {

using automation::AutoTest;
using window::CommandWindowTest;

// --- The command line ----------------------------------------------------------------------------

TEST_F(AutoTest, MissingFileNamedOnTheCommandLineIsReportedAsAFailedOpen) {
  makeForm();
  const QString missing = path("missing.mp4");
  form->ParseCommandLine({missing});
  form->FormActivate();
  // From the command line nobody may be there to press OK: shown (and written to standard error)
  // without a wait, and counted for the exit status.
  EXPECT_TRUE(controls::Erreur_Frame1(*form)->isVisible());
  const QString message = form->errorPanel()->Memo2->toPlainText();
  EXPECT_TRUE(message.contains(missing + " cannot be read: No such file or directory."))
      << message.toStdString();
  EXPECT_EQ(form->UnattendedFailures(), 1);
  EXPECT_EQ(typeid(*form->session().CurrentSource()), typeid(TGrab));
}

TEST(CommandLineHelp, ShortOptionPrintsTheSameHelpAsTheLongOne) {
  const auto printed = [](const char* option) {
    char program[] = "pictorel";
    std::string argument = option;
    char* argv[] = {program, argument.data(), nullptr};
    ::testing::internal::CaptureStdout();
    const bool ends = TGrabForm::PrintInformationOption(2, argv);
    std::fflush(stdout);
    const std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ends) << option;
    return text;
  };
  const std::string help = printed("--help");
  EXPECT_NE(help.find("Usage: pictorel"), std::string::npos);
  EXPECT_EQ(printed("-h"), help);
}

// --- No busy cursor while a dialog waits for the user --------------------------------------------

// Records, for each dialog, whether the hourglass was showing when it opened.
class CursorWatchingDialogs : public ScriptedDialogs {
 public:
  DialogButton Ask(const QString& text, std::initializer_list<DialogButton> buttons) override {
    busy.push_back(hourglass());
    return ScriptedDialogs::Ask(text, buttons);
  }
  QString AskOpenFile(const QString& title, const QString& folder, const QString& filter) override {
    busy.push_back(hourglass());
    return ScriptedDialogs::AskOpenFile(title, folder, filter);
  }
  static bool hourglass() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
  }
  std::vector<bool> busy;
};

TEST_F(CommandWindowTest, OpenDialogAndPasteWarningWaitWithoutTheHourglass) {
  TGrabForm& w = makeForm();
  CursorWatchingDialogs watching;
  w.SetServices(&watching, &shell);
  watching.paths = {TestMedia("frames25.avi")};
  press(&w, Qt::Key_F, Qt::ControlModifier);
  shell.clipboardFiles = {TestMedia("frames25_silent.avi"), TestMedia("frames25.avi")};
  press(&w, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(watching.texts(), QStringList({"", "Only one file is activated."}));
  EXPECT_EQ(watching.busy, std::vector<bool>({false, false}));
  EXPECT_EQ(w.session().CurrentSource()->Description, TestMedia("frames25_silent.avi"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  w.SetServices(&dialogs, &shell);
}

// --- The pictures-folder dialog ------------------------------------------------------------------

TEST(PicturesFolderDialog, PickingAnExistingPictureOnlyNamesItsFolder) {
  QTemporaryDir folder;
  const QString picture = folder.filePath("holiday_0001.bmp");
  QFile existing(picture);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();

  bool asked = false;
  bool picked = false;
  // The dialog is answered with the existing picture, as the user would pick it; a question
  // about replacing it would come as a message box over it, which is then answered No and the
  // dialog cancelled.
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(top);
      if (box && box->isVisible()) {
        asked = true;
        box->done(QMessageBox::No);
        return;
      }
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(top);
      if (!dialog || !dialog->isVisible()) continue;
      if (!picked) {
        picked = true;
        // Its Save button, pressed outside this timer's call: a question it asks then waits
        // in a loop of its own, during which this timer has to run again.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      } else if (asked) {
        dialog->reject();
      }
    }
  });
  poll.start();
  QtDialogs dialogs;
  int filter = 0;
  const QString chosen = dialogs.AskSaveFile("Save the picture", picture,
                                             "Bitmap Images (*.bmp);;Jpeg Images (*.jpg)", &filter);
  poll.stop();
  EXPECT_FALSE(asked);
  EXPECT_EQ(chosen, picture);
}

// --- The scene button with nothing loaded --------------------------------------------------------

TEST_F(CommandWindowTest, SceneButtonAfterEmptyWritesNothing) {
  TGrabForm& w = makeForm();
  Tsm sm(dialogs);
  w.SetSceneModule(&sm);
  const QString clip = copyClip("dv_2s_apart.avi", "videos/takes.avi");
  w.LoadVideoFile(clip);
  ASSERT_TRUE(controls::ScnBtn(w)->isEnabled());
  press(&w, Qt::Key_X, Qt::ControlModifier);

  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(path("")));
  ASSERT_TRUE(controls::ScnBtn(w)->isEnabled());  // emptying keeps the button as it is
  controls::ScnBtn(w)->click();
  const QStringList written = QDir(path("")).entryList({"*.scn"}, QDir::Files);
  QDir::setCurrent(before);
  EXPECT_TRUE(written.isEmpty()) << written.join(", ").toStdString();
  EXPECT_FALSE(w.SceneDetectionRunning());
  w.SetSceneModule(nullptr);
}

}  // namespace
