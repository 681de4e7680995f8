// The main window's controls as a test finds them: by their object names, as a user finds them
// by sight. Each name must stand for exactly one control of the window.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QWidget>
#include <QTableWidget>
#include <QTabWidget>
#include <QRadioButton>
#include <QPushButton>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "ui/panels/optionsunit.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/NeedleGauge.h"
#include "ui/widgets/VideoWidget.h"

namespace controls {

// Looks a control up by object name among all descendants of `window`, which is taken as a QObject
// so that timers and menus can be found too. Any count other than one adds a non-fatal failure
// that shows the count, for example "2 controls named Panel1". When there are several, the first
// is returned so the test can go on; when there are none, the result is nullptr.
template <typename Control>
Control* find(const QObject& window, const char* name) {
  // findChildren searches recursively by default, so controls inside frames, panels and tabs are
  // found. It also filters by `Control`, so a wrong type counts as no control at all.
  const QList<Control*> found = window.findChildren<Control*>(QString::fromLatin1(name));
  if (found.size() != 1) {
    ADD_FAILURE() << found.size() << " controls named " << name;
    return found.isEmpty() ? nullptr : found.first();
  }
  return found.first();
}

// Each use defines an inline accessor in the controls namespace. For example,
// PICTOREL_CONTROL(QSlider, tb, "tb") gives controls::tb(window), which returns a QSlider*. The
// functions are inline because this header is included by several test files.
#define PICTOREL_CONTROL(Type, Function, Name) \
  inline Type* Function(const QObject& window) { return find<Type>(window, Name); }

// The function name is the object name, except that CDMenu looks up "OuvrirCDMenu". The type given
// must be the control's real class or a base of it, otherwise the lookup finds nothing and fails.
PICTOREL_CONTROL(QToolBar, ToolBar1, "ToolBar1")
PICTOREL_CONTROL(QFrame, Panel1, "Panel1")
PICTOREL_CONTROL(ElidedLabel, EnCoursLab, "EnCoursLab")
PICTOREL_CONTROL(QLabel, DureeLab, "DureeLab")
PICTOREL_CONTROL(QFrame, Panel3, "Panel3")
PICTOREL_CONTROL(QLineEdit, CurrentEdit, "CurrentEdit")
PICTOREL_CONTROL(QLabel, scnLab, "scnLab")
PICTOREL_CONTROL(QLabel, srtlab, "srtlab")
PICTOREL_CONTROL(QLabel, labTaille, "labTaille")
PICTOREL_CONTROL(VideoWidget, VideoWindow1, "VideoWindow1")
PICTOREL_CONTROL(QSlider, tb, "tb")
PICTOREL_CONTROL(QFrame, nav_fileframe1, "nav_fileframe1")
PICTOREL_CONTROL(QFrame, nav_CDframe1, "nav_CDframe1")
PICTOREL_CONTROL(QFrame, nav_captureframe1, "nav_captureframe1")
PICTOREL_CONTROL(QFrame, nav_videframe1, "nav_videframe1")
PICTOREL_CONTROL(QFrame, intervalloframe1, "intervalloframe1")
PICTOREL_CONTROL(QFrame, Panel4, "Panel4")
PICTOREL_CONTROL(QFrame, Bevel1, "Bevel1")
PICTOREL_CONTROL(QLabel, SnapLab, "SnapLab")
PICTOREL_CONTROL(QLabel, labImagetteTaille, "labImagetteTaille")
PICTOREL_CONTROL(QFrame, Bevel3, "Bevel3")
PICTOREL_CONTROL(QLabel, Image, "Image")
PICTOREL_CONTROL(QLabel, labsnapname, "labsnapname")
PICTOREL_CONTROL(QGroupBox, GroupBox1, "GroupBox1")
PICTOREL_CONTROL(QCheckBox, cbDeinterlaceImage, "cbDeinterlaceImage")
PICTOREL_CONTROL(QCheckBox, cbMuteVideo, "cbMuteVideo")
PICTOREL_CONTROL(NeedleGauge, GaugeVolume, "GaugeVolume")
PICTOREL_CONTROL(QFrame, OptionsFrame1, "OptionsFrame1")
PICTOREL_CONTROL(QFrame, AproposFrame1, "AproposFrame1")
PICTOREL_CONTROL(QFrame, Panel2, "Panel2")
PICTOREL_CONTROL(QLabel, DestLab, "DestLab")
PICTOREL_CONTROL(QLabel, intervallolab, "intervallolab")
PICTOREL_CONTROL(QFrame, Erreur_Frame1, "Erreur_Frame1")
PICTOREL_CONTROL(QTimer, Timer1, "Timer1")
PICTOREL_CONTROL(QToolButton, OpenBtn, "OpenBtn")
PICTOREL_CONTROL(QToolButton, PasteBtn, "PasteBtn")
PICTOREL_CONTROL(QToolButton, OuvrirCDBtn, "OuvrirCDBtn")
PICTOREL_CONTROL(QToolButton, ListeBtn, "ListeBtn")
PICTOREL_CONTROL(QToolButton, ViderBtn, "ViderBtn")
PICTOREL_CONTROL(QToolButton, CaptureBtn, "CaptureBtn")
PICTOREL_CONTROL(QToolButton, SettingsBtn, "SettingsBtn")
PICTOREL_CONTROL(QToolButton, GrabBtn, "GrabBtn")
PICTOREL_CONTROL(QToolButton, SnapBtn, "SnapBtn")
PICTOREL_CONTROL(QToolButton, SaveBtn, "SaveBtn")
PICTOREL_CONTROL(QToolButton, CopierBtn, "CopierBtn")
PICTOREL_CONTROL(QToolButton, FullscreenBtn, "FullscreenBtn")
PICTOREL_CONTROL(QToolButton, ToolButton1, "ToolButton1")
PICTOREL_CONTROL(QToolButton, ScnBtn, "ScnBtn")
PICTOREL_CONTROL(QToolButton, chronoBtn, "chronoBtn")
PICTOREL_CONTROL(QToolButton, ChangerSaveBtn, "ChangerSaveBtn")
PICTOREL_CONTROL(QToolButton, ImagetteBtn, "ImagetteBtn")
PICTOREL_CONTROL(QToolButton, OptionsBtn, "OptionsBtn")
PICTOREL_CONTROL(QToolButton, AProposBtn, "AProposBtn")
PICTOREL_CONTROL(QToolButton, QuitterBtn, "QuitterBtn")
PICTOREL_CONTROL(QMenu, pmEcran, "pmEcran")
PICTOREL_CONTROL(QMenu, pmImagette, "pmImagette")
PICTOREL_CONTROL(QMenu, CDMenu, "OuvrirCDMenu")
PICTOREL_CONTROL(QMenu, CaptureMenu, "CaptureMenu")
PICTOREL_CONTROL(QMenu, SettingsMenu, "SettingsMenu")
// The intervalometer panel's.
PICTOREL_CONTROL(QSpinBox, RxSpinEdit7, "RxSpinEdit7")
PICTOREL_CONTROL(QComboBox, cboxIntervallo, "cboxIntervallo")
PICTOREL_CONTROL(QToolButton, RxSwitch1, "RxSwitch1")
PICTOREL_CONTROL(QCheckBox, cbBeep, "cbBeep")
PICTOREL_CONTROL(QLabel, chronolab, "chronolab")
// The options panel's.
PICTOREL_CONTROL(QTabWidget, PageControl1, "PageControl1")
PICTOREL_CONTROL(QWidget, TabShortcuts, "TabShortcuts")
PICTOREL_CONTROL(QWidget, TabPreferences, "TabPreferences")
PICTOREL_CONTROL(QWidget, TabAdvanced, "TabAdvanced")
PICTOREL_CONTROL(QWidget, TabPictures, "TabPictures")
PICTOREL_CONTROL(QTableWidget, ValueListEditor1, "ValueListEditor1")
PICTOREL_CONTROL(QCheckBox, cbSortShortcut, "cbSortShortcut")
PICTOREL_CONTROL(QCheckBox, cbPrefsQuittant, "cbPrefsQuittant")
PICTOREL_CONTROL(QToolButton, sbSavePrefs, "sbSavePrefs")
PICTOREL_CONTROL(QLabel, LabelSauverNow, "LabelSauverNow")
PICTOREL_CONTROL(QToolButton, sbDeletePrefs, "sbDeletePrefs")
PICTOREL_CONTROL(QLabel, LabelEffacerPrefs, "LabelEffacerPrefs")
PICTOREL_CONTROL(TRadioGroup, rgPrefs, "rgPrefs")
PICTOREL_CONTROL(QCheckBox, cbImagetteGauche, "cbImagetteGauche")
PICTOREL_CONTROL(QLabel, Memo4, "Memo4")
PICTOREL_CONTROL(QCheckBox, cbConfirm, "cbConfirm")
PICTOREL_CONTROL(QCheckBox, cbUtiliserNomVideo, "cbUtiliserNomVideo")
PICTOREL_CONTROL(QCheckBox, cbLimiterLongueur, "cbLimiterLongueur")
PICTOREL_CONTROL(QLabel, labelMax, "labelMax")
PICTOREL_CONTROL(QSpinBox, RacineLengthEdit, "RacineLengthEdit")
PICTOREL_CONTROL(QLabel, Label6, "Label6")
PICTOREL_CONTROL(QLineEdit, deDossierSave, "deDossierSave")
PICTOREL_CONTROL(QToolButton, deDossierSaveButton, "deDossierSaveButton")
PICTOREL_CONTROL(QPushButton, BitBtn2, "BitBtn2")
PICTOREL_CONTROL(TRadioGroup, rgImageExtension, "rgImageExtension")
PICTOREL_CONTROL(QGroupBox, GroupBox2, "GroupBox2")
PICTOREL_CONTROL(QSlider, TrackBar1, "TrackBar1")
PICTOREL_CONTROL(QLabel, Label1, "Label1")
PICTOREL_CONTROL(QGroupBox, gbPngCompression, "gbPngCompression")
PICTOREL_CONTROL(QSlider, PngCompressionBar, "PngCompressionBar")
PICTOREL_CONTROL(QLabel, labPngCompression, "labPngCompression")
PICTOREL_CONTROL(QCheckBox, cbWriteOrigin, "cbWriteOrigin")
PICTOREL_CONTROL(TRadioGroup, rgImageRatio, "rgImageRatio")
PICTOREL_CONTROL(QGroupBox, gbImageName, "gbImageName")
PICTOREL_CONTROL(QLabel, Label3, "Label3")
PICTOREL_CONTROL(QLineEdit, NomRacineEdit, "NomRacineEdit")
PICTOREL_CONTROL(QRadioButton, rbNumero, "rbNumero")
PICTOREL_CONTROL(QLineEdit, numEdit, "numEdit")
PICTOREL_CONTROL(QLabel, LabDigits, "LabDigits")
PICTOREL_CONTROL(QSpinBox, DigitsEdit, "DigitsEdit")
PICTOREL_CONTROL(QRadioButton, rbTimecode, "rbTimecode")
PICTOREL_CONTROL(QRadioButton, rbDatecode, "rbDatecode")
PICTOREL_CONTROL(QLabel, labFermerF6, "labFermerF6")

#undef PICTOREL_CONTROL

}  // namespace controls
