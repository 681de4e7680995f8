// The preferences and the window's controls: loading them into the controls at the first show,
// reading them back for a save, the closing question, and the options panel's place in the
// window (its wiring, the Settings and Image panel commands).
#include <QCheckBox>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>

#include "core/desktop/Dialogs.h"
#include "core/formats/PngFile.h"
#include "core/settings/PSFunctions.h"
#include "core/settings/Preferences.h"
#include "core/settings/naming.h"
#include "core/sources/GrabFile.h"
#include "core/text/restext.h"
#include "ui/panels/intervallo.h"
#include "ui/panels/optionsunit.h"
#include "ui/widgets/NeedleGauge.h"
#include "ui/window/main.h"

namespace {

constexpr int PanelsTop = 66;
constexpr int VideoPanelWidth = 438;

// True when some part of `outer` lies on a screen, so the window can be reached there.
bool onSomeScreen(const QRect& outer) {
  const auto screens = QGuiApplication::screens();
  return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
    return screen->availableGeometry().intersects(outer);
  });
}

}  // namespace

const PrefsLocations& TGrabForm::prefsLocations() {
  if (!m_prefsLocations) m_prefsLocations = standardPrefsLocations();
  return *m_prefsLocations;
}

void TGrabForm::buildOptionsPanel() {
  m_options = new TOptionsFrame(OptionsFrame1);
  m_options->setGeometry(0, 0, OptionsFrame1->width(), OptionsFrame1->height());
  TOptionsFrame* o = m_options;

  // The shortcut list is built again here once it is filled from the command table.
  connect(o, &TOptionsFrame::savePrefsClicked, this, [this] { ControlsToPrefs(); });
  connect(o, &TOptionsFrame::deletePrefsClicked, this, [this] {
    if (dialogs()) DeletePrefs(prefsLocations(), *dialogs());
    if (isTornDown()) return;
    Prefs.SaveOnQuit = false;
    m_options->ShowPreferences(Prefs);
  });
  connect(o, &TOptionsFrame::prefsStoreChosen, this,
          [this](int index) { SelectPrefsStore(Prefs, index, prefsLocations()); });
  connect(o, &TOptionsFrame::imagetteGaucheClicked, this, [this](bool checked) {
    if (checked != m_pictureAtLeft) ImagetteGaucheActionExecute();
  });
  connect(o, &TOptionsFrame::rootRuleChanged, this, [this] {
    UpdateRoot();
    UpdateNextName();
  });
  connect(o, &TOptionsFrame::rootTextChanged, this, [this] {
    UpdateRoot();
    UpdateNextName();
  });
  connect(o, &TOptionsFrame::numberChanged, this,
          [this] { m_session->SetNumberText(m_options->NumberText()); });
  connect(o, &TOptionsFrame::imageExtensionChanged, this, [this] { UpdateNextName(); });
  connect(o, &TOptionsFrame::imageRatioChanged, this, [this] { ApplyAspectRatio(); });
  connect(o, &TOptionsFrame::numeroChosen, this, [this] { AjouterNumeroActionExecute(); });
  connect(o, &TOptionsFrame::timecodeChosen, this, [this] { AjouterTimecodeActionExecute(); });
  connect(o, &TOptionsFrame::browseFolderClicked, this, [this] { deDossierSaveBrowse(); });
  connect(o, &TOptionsFrame::secretClicked, this, [this] { SecretActionExecute(); });
  connect(o, &TOptionsFrame::closeClicked, this, [this] { ImagePanelActionExecute(); });
}

void TGrabForm::PrefsToControls() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  LoadPrefs(Prefs, prefsLocations(), screen ? screen->geometry().size() : QSize(686, 541));
  m_prefsLoaded = true;
  m_options->SetProgramIniAvailable(!prefsLocations().programIni.isEmpty());

  // The window keeps its fixed size; a place stored for a screen that is gone is not used.
  if (onSomeScreen(QRect(Prefs.WindowLeft, Prefs.WindowTop, std::max(1, Prefs.WindowWidth),
                         std::max(1, Prefs.WindowHeight))))
    move(Prefs.WindowLeft, Prefs.WindowTop);

  // Choices outside their range fall back to their defaults.
  const TPrefs defaults;
  if (Prefs.ImageExtension < ExtensionBmp || Prefs.ImageExtension > ExtensionPng)
    Prefs.ImageExtension = defaults.ImageExtension;
  if (Prefs.ImageRatio < RatioNative || Prefs.ImageRatio > RatioForced16x9)
    Prefs.ImageRatio = defaults.ImageRatio;
  if (Prefs.NameSuffixKind < SuffixTimecode || Prefs.NameSuffixKind > SuffixRunningNumber)
    Prefs.NameSuffixKind = defaults.NameSuffixKind;
  if (Prefs.IntervalloUnit < UnitSeconds || Prefs.IntervalloUnit > UnitMinutes)
    Prefs.IntervalloUnit = defaults.IntervalloUnit;

  Prefs.JpegQuality = std::clamp(Prefs.JpegQuality, 1, 100);
  Prefs.PngCompression = std::clamp(Prefs.PngCompression, MinPngCompression, MaxPngCompression);
  Prefs.Digits = std::clamp(Prefs.Digits, 0, MaxDigits);
  cbMuteVideo->setChecked(Prefs.MuteSound);  // its handler sets the sound
  GaugeVolume->SetProgress(Prefs.SoundVolume);
  cbDeinterlaceImage->setChecked(Prefs.DeinterlacePictures);
  m_options->ShowPreferences(Prefs);
  if (Prefs.PictureAtLeft != m_pictureAtLeft) {
    m_pictureAtLeft = Prefs.PictureAtLeft;
    ApplyPictureSide(m_pictureAtLeft);
  }
  m_session->SetNumberText(padNumberText(m_session->NumberText(), Prefs.Digits));
  if (m_intervalloFrame) {
    showIntervalloSettings();
    UpdateIntervallo();
  }

  // The names and the video surface follow what was read.
  UpdateRoot();
  UpdateNextName();
  layoutForFrame(m_session->GrabbedFrameSize());
}

void TGrabForm::ControlsToPrefs() {
  const QRect outer = frameGeometry();
  Prefs.WindowTop = outer.y();
  Prefs.WindowLeft = outer.x();
  Prefs.WindowHeight = outer.height();
  Prefs.WindowWidth = outer.width();

  Prefs.MuteSound = cbMuteVideo->isChecked();
  Prefs.DeinterlacePictures = cbDeinterlaceImage->isChecked();
  const QString folderBefore = Prefs.PicturesFolder;
  m_options->ReadPreferences(Prefs);
  if (Prefs.PicturesFolder != folderBefore) UpdateNextName();
  if (m_intervalloFrame) {
    Prefs.BeepOn = m_intervalloFrame->Beep();
    Prefs.IntervalloValue = m_intervalloFrame->Value();
    Prefs.IntervalloUnit = IntervalloUnitIndex(std::min(m_intervalloFrame->Unit(), int(UnitMinutes)));
  }

  QString why;
  if (SavePrefs(Prefs, prefsLocations(), currentSaveStamp(VersionText), &why) ||
      Prefs.PrefsStore == StoreNone)
    return;
  const QString text = restext::FillPercentS(restext::PrefsNotSaved,
                                             {prefsLocations().fileOf(Prefs.PrefsStore), why});
  // A close without questions (a list's quit, a signal) has nobody to show a box to.
  if (UnattendedRun() || m_closingWithoutQuestions)
    reportUnattendedFailure(text);
  else if (dialogs())
    dialogs()->ShowErrorBox(text);
}

void TGrabForm::FormCloseQuery() {
  // Preferences that never reached the controls are not written over the stored ones.
  if (!m_prefsLoaded) return;
  if (!Prefs.SaveOnQuit && !dialogs()) return;
  const QuitSaving choice =
      Prefs.SaveOnQuit ? QuitSaving::Save : QuitPrompt(Prefs.SaveOnQuit, *dialogs());
  switch (choice) {
    case QuitSaving::SaveAndSaveOnQuit:
      Prefs.SaveOnQuit = true;  // saved with the rest
      m_options->ShowPreferences(Prefs);
      ControlsToPrefs();
      break;
    case QuitSaving::Save:
      ControlsToPrefs();
      break;
    case QuitSaving::DontSave:
      break;
  }
}

void TGrabForm::optionsActionExecute() {
  m_optionsChecked = !m_optionsChecked;
  Erreur_Frame1->hide();
  m_aproposChecked = false;
  OptionsFrame1->move(m_pictureAtLeft ? 0 : VideoPanelWidth, PanelsTop);
  if (m_optionsChecked) {
    m_imagePanelChecked = false;
    AproposFrame1->hide();
    m_options->ShowOptions();
  } else {
    ImagePanelActionExecute();
  }
  SyncActionStates();  // a snap and the close label come here too, not through the command
}

void TGrabForm::ImagePanelActionExecute() {
  m_imagePanelChecked = true;
  m_optionsChecked = false;
  m_aproposChecked = false;
  // The side panels go behind the picture panel; hidden, they keep no focus there either.
  OptionsFrame1->hide();
  AproposFrame1->hide();
  Panel4->raise();
  Erreur_Frame1->raise();  // the error panel stays above everything
  SyncActionStates();
}

// The Secret command and the hidden mode are in main_auto.cpp.
