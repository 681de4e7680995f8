/*
 * Lays out the toolbar's buttons at fixed pixel places and builds the two context menus. Three
 * helpers work together: place makes a bare button, bound passes it to BindButtonToAction so it
 * follows a command's icon, hint, enabled and on/off state, and dropDown gives it a menu that
 * opens when pressed. The command pointers used here must already be set.
 */
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "core/text/restext.h"
#include "ui/commands/CommandIcons.h"
#include "ui/commands/actions.h"
#include "ui/widgets/VideoWidget.h"
#include "ui/window/main.h"

// --- Toolbar and menus ---------------------------------------------------------------------------

void TGrabForm::buildToolbar() {
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The buttons stand at fixed places, 29 wide, with 32 pixels for each separator.
  const auto place = [this](const char* name, int x) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setGeometry(x, 2, 29, 28);
    button->setIconSize(QSize(IconSize, IconSize));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
  };
  const auto bound = [&](const char* name, int x, TAction* action, const QString& ownHint = {},
                         bool followEnabled = true) {
    QToolButton* button = place(name, x);
    ActionBinding how;
    how.ownHint = ownHint;
    how.followEnabled = followEnabled;
    BindButtonToAction(button, action, how);
    return button;
  };
  const auto dropDown = [&](const char* name, int x, QMenu*& menu, QIcon icon,
                            const QString& hint) {
    QToolButton* button = place(name, x);
    menu = new QMenu(button);
    // "OuvrirCDBtn" gives "OuvrirCDMenu" and "CaptureBtn" gives "CaptureMenu".
    menu->setObjectName(QString::fromLatin1(name).replace("Btn", "Menu"));
    button->setMenu(menu);
    // A press opens the menu at once; the button runs nothing of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setIcon(icon);
    button->setToolTip(restext::ForDisplay(hint));
    // No arrow: the button's picture says what it opens.
    button->setStyleSheet(
        QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    return button;
  };

  OpenBtn = bound("OpenBtn", 0, OuvrirFichierAction);
  // The paste button follows the clipboard, not the command, which stays enabled.
  PasteBtn = bound("PasteBtn", 29, PasteAction, {}, false);
  OuvrirCDBtn = dropDown("OuvrirCDBtn", 58, CDMenu,
                         QApplication::style()->standardIcon(QStyle::SP_DriveCDIcon),
                         restext::OpenDiscBtnHint);
  ListeBtn = bound("ListeBtn", 87, OuvrirListeAction, restext::ListeBtnHint);
  ViderBtn = bound("ViderBtn", 116, ViderAction);
  CaptureBtn = dropDown("CaptureBtn", 145, CaptureMenu, drawnIcon(Picture::Capture),
                        restext::CaptureBtnHint);
  // CaptureMenuPopup runs each time, just before the menu shows.
  connect(CaptureMenu, &QMenu::aboutToShow, this, &TGrabForm::CaptureMenuPopup);
  SettingsBtn = dropDown("SettingsBtn", 174, SettingsMenu, drawnIcon(Picture::Settings),
                         restext::SettingsBtnHint);
  // Starts disabled; nothing in this method enables it.
  SettingsBtn->setEnabled(false);
  connect(SettingsMenu, &QMenu::aboutToShow, this, &TGrabForm::SettingsMenuPopup);
  GrabBtn = bound("GrabBtn", 235, GrabAction);
  SnapBtn = bound("SnapBtn", 264, snapAction);
  SaveBtn = bound("SaveBtn", 293, SauverImageAction);
  CopierBtn = bound("CopierBtn", 322, CopierAction);
  FullscreenBtn = bound("FullscreenBtn", 383, FullscreenAction);
  ToolButton1 = bound("ToolButton1", 412, VertFlipAction);
  // Not bound to a command: its picture and enabled state are set by hand. scnBtnClick switches
  // between the idle and running pictures, and a second click during a detection stops it.
  ScnBtn = place("ScnBtn", 441);
  ScnBtn->setIcon(drawnIcon(Picture::SceneIdle));
  ScnBtn->setToolTip(restext::ScnBtnHint);
  ScnBtn->setEnabled(false);
  connect(ScnBtn, &QToolButton::clicked, this, &TGrabForm::scnBtnClick);
  // IntervalloShowAction has an empty hint in the table, so ChronoBtnHint is what the button
  // shows.
  chronoBtn = bound("chronoBtn", 470, IntervalloShowAction, restext::ChronoBtnHint);
  ChangerSaveBtn = bound("ChangerSaveBtn", 499, DossierSaveAction, restext::ChangerSaveBtnHint);
  ImagetteBtn = bound("ImagetteBtn", 560, ImagePanelAction, restext::ImagetteBtnHint);
  OptionsBtn = bound("OptionsBtn", 589, optionsAction, restext::OptionsBtnHint);
  AProposBtn = bound("AProposBtn", 618, AproposAction, restext::AproposBtnHint);
  QuitterBtn = bound("QuitterBtn", 647, QuitterAction);

  // Separators between the groups.
  for (int x : {203, 351, 528}) {
    auto* separator = new QFrame(ToolBar1);
    separator->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    // The 2-pixel line at x + 15 sits in the middle of its 32-pixel gap. For example, 351 + 15 =
    // 366 lies between CopierBtn, which ends at 351, and FullscreenBtn at 383.
    separator->setGeometry(x + 15, 4, 2, 24);
  }
}

void TGrabForm::buildMenus() {
  pmEcran = new QMenu(this);
  pmEcran->setObjectName("pmEcran");
  pmEcran->addAction(FullscreenAction);
  // A right click emits customContextMenuRequested with a position in widget coordinates.
  // mapToGlobal converts it to screen coordinates for popup.
  VideoWindow1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VideoWindow1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmEcran->popup(VideoWindow1->mapToGlobal(at)); });

  pmImagette = new QMenu(this);
  pmImagette->setObjectName("pmImagette");
  pmImagette->addAction(CopierAction);
  pmImagette->addAction(SauverImageAction);
  Image->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Image, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmImagette->popup(Image->mapToGlobal(at)); });
}
