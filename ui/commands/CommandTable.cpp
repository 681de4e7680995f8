/*
 * Builds the main window's commands and ties them to their handlers and controls.
 * buildWindowCommands fixes the order: createCommands fills ActionList1 from one table and sets
 * the command pointers, then the navigation bars, toolbar and menus are built, then the handlers
 * are bound and the controls connected. The toolbar and menus hand those pointers to
 * BindButtonToAction and QMenu::addAction, so the commands must exist before them. Each table row
 * gives a command its name, caption, hint, primary key, on/off flag and video category.
 * ActionList1 keeps table order, and FindByKey relies on that order when several commands carry
 * one key. bindCommandHandlers gives each command its OnExecute and makes every trigger end with
 * SyncActionStates, which copies the on/off states kept by the window back onto the commands.
 */
#include <QAction>

#include "core/settings/Preferences.h"
#include "core/sources/FlagWait.h"
#include "core/sources/ProgramFlags.h"
#include "core/text/restext.h"
#include "ui/commands/CommandIcons.h"
#include "ui/commands/actions.h"
#include "ui/nav/nav_bar.h"
#include "ui/panels/Erreur_unit.h"
#include "ui/panels/optionsunit.h"
#include "ui/widgets/VideoWidget.h"
#include "ui/window/main.h"

// --- The window's command table ------------------------------------------------------------------

void TGrabForm::buildWindowCommands() {
  m_errorPanel = new TErreur_Frame(Erreur_Frame1);
  m_errorPanel->ApplyEnglishTexts();
  // Runs before every builder that follows. Those builders read the command pointers that this
  // call sets, and any pointer it has not set yet is still null there.
  createCommands();
  buildNavigationBars();
  buildToolbar();
  buildMenus();
  // Connects triggered for every command already in ActionList1. A command added to the list after
  // this point would not get the state sync after it runs.
  bindCommandHandlers();
  connectNavigationControls();
  connectLoadControls();
  connectDiscMenu();
  // Without an options panel, the shortcut list is never rebuilt when the sort order changes.
  if (m_options)
    connect(m_options, &TOptionsFrame::sortShortcutsChanged, this, &TGrabForm::BuildShortcutList);
}

// Makes one TAction per table row and stores it both through the row's member pointer and in
// ActionList1. It then adds the secondary keys and sets the starting on/off state.
void TGrabForm::createCommands() {
  struct Row {
    TAction** action;
    const char* name;
    // A reference to the restext caption; the loop passes it straight to setText.
    const QString& caption;
    QString hint;
    // An empty text gives an empty key through KeyFromText. CarriesKey never matches an empty key,
    // so the command gets no key from the key rule.
    QString keys;  // primary shortcut, portable text
    // Becomes setCheckable. A checkable command has already flipped its checked state when its
    // OnExecute runs.
    bool onOff;
    // Sets Category to restext::VideoCategory. isFrameCommand then treats the command as a frame
    // command, so its key waits in the queue while another frame command runs.
    bool video;
  };
  // An empty hint. With it, a bound control shows its own hint (ActionBinding::ownHint or its
  // earlier tool tip) instead of the command's.
  const QString none;
  // The table's order decides which command gets a key that several carry.
  const Row table[] = {
      {&optionsAction, "optionsAction", restext::CmdSettings, none, "F10", true, false},
      {&AproposAction, "AproposAction", restext::CmdAbout, none, "F1", true, false},
      {&BmpAction, "BmpAction", restext::CmdBmp, none, "Ctrl+B", false, false},
      {&JpegAction, "JpegAction", restext::CmdJpeg, none, "Ctrl+J", false, false},
      {&PngAction, "PngAction", restext::CmdPng, none, "Ctrl+P", false, false},
      {&SecretAction, "SecretAction", restext::CmdSecret, none, "Ctrl+ScrollLock", false, false},
      {&snapAction, "snapAction", restext::CmdSnap, restext::CmdSnapHint, "F5", false, false},
      {&GrabAction, "GrabAction", restext::CmdGrab, restext::CmdGrabHint, "F12", false, false},
      {&FullscreenAction, "FullscreenAction", restext::CmdFullscreen, restext::CmdFullscreenHint,
       "Alt+Return", false, false},
      {&AjouterNumeroAction, "AjouterNumeroAction", restext::CmdAddNumber, none, "Ctrl+N", false,
       false},
      {&AjouterTimecodeAction, "AjouterTimecodeAction", restext::CmdAddTimecode, none, "Ctrl+T",
       false, false},
      {&SauverImageAction, "SauverImageAction", restext::CmdSave, restext::CmdSaveHint, "F7", false,
       false},
      {&RatioNormalAction, "RatioNormalAction", restext::CmdRatioNormal, none, "F2", false, false},
      {&Ratio4x3Action, "Ratio4x3Action", restext::CmdRatio4x3, none, "F3", false, false},
      {&Ratio16x9Action, "Ratio16x9Action", restext::CmdRatio16x9, none, "F4", false, false},
      {&AbortAction, "AbortAction", restext::CmdCancel, none, "Esc", false, false},
      {&MuteAction, "MuteAction", restext::CmdMute, none, "Ctrl+M", false, false},
      {&DeinterlaceAction, "DeinterlaceAction", restext::CmdDeinterlace, none, "Ctrl+D", false,
       false},
      {&ReculeHomeAction, "ReculeHomeAction", restext::CmdHome, none, "Ctrl+Home", false, true},
      {&AvanceEndAction, "AvanceEndAction", restext::CmdEnd, none, "Ctrl+End", false, true},
      {&ReculeLowAction, "ReculeLowAction", restext::CmdBackFrame, none, "Ctrl+Left", false, true},
      {&AvanceLowAction, "AvanceLowAction", restext::CmdForwardFrame, none, "Ctrl+Right", false,
       true},
      {&ReculeMediumAction, "ReculeMediumAction", restext::CmdBackSecond, none, "Ctrl+Up", false,
       true},
      {&AvanceMediumAction, "AvanceMediumAction", restext::CmdForwardSecond, none, "Ctrl+Down",
       false, true},
      {&ReculeHighAction, "ReculeHighAction", restext::CmdBackMinute, none, "Ctrl+PgUp", false,
       true},
      {&AvancehighAction, "AvancehighAction", restext::CmdForwardMinute, none, "Ctrl+PgDown", false,
       true},
      {&ReculetrackAction, "ReculetrackAction", restext::CmdPreviousScene, none, "F8", false, true},
      {&AvanceTrackAction, "AvanceTrackAction", restext::CmdNextScene, none, "F9", false, true},
      {&TogglePlayAction, "TogglePlayAction", restext::CmdPlay, none, "Space", false, true},
      {&IntervalloGoAction, "IntervalloGoAction", restext::CmdIntervalloGo, none, "Ctrl+I", false,
       false},
      {&BeepAction, "BeepAction", restext::CmdBeep, none, "Ctrl+Z", false, false},
      {&VCRPauseAction, "VCRPauseAction", restext::CmdPauseVcr, none, "Space", false, true},
      {&VCRPlayAction, "VCRPlayAction", restext::CmdPlayVcr, none, "Space", false, true},
      {&VCRStopAction, "VCRStopAction", restext::CmdStopVcr, none, "Ctrl+Del", false, true},
      {&DossierSaveAction, "DossierSaveAction", restext::CmdPicturesFolder, none, "Ctrl+S", false,
       false},
      {&ImagePanelAction, "ImagePanelAction", restext::CmdImagePanel, none, "F6", true, false},
      // The keypad keys are given when the window is first shown (BuildShortcutList).
      {&incVolumeAction, "incVolumeAction", restext::CmdIncVolume, none, "", false, false},
      {&decVolumeAction, "decVolumeAction", restext::CmdDecVolume, none, "", false, false},
      {&IntervalloShowAction, "IntervalloShowAction", restext::CmdIntervalloShow, none, "Alt+I",
       true, false},
      {&PasteAction, "PasteAction", restext::CmdPaste, restext::CmdPasteHint, "Ctrl+V", false,
       false},
      {&ViderAction, "ViderAction", restext::CmdEmpty, restext::CmdEmptyHint, "Ctrl+X", false,
       false},
      {&OuvrirFichierAction, "OuvrirFichierAction", restext::CmdOpenFile, restext::CmdOpenFileHint,
       "Ctrl+F", false, false},
      {&OuvrirCDAction, "OuvrirCDAction", restext::CmdOpenDisc, none, "Ctrl+H", false, false},
      {&QuitterAction, "QuitterAction", restext::CmdQuit, restext::CmdQuitHint, "Alt+F4", false,
       false},
      {&CopierAction, "CopierAction", restext::CmdCopy, restext::CmdCopyHint, "Ctrl+C", false,
       false},
      {&OuvrirListeAction, "OuvrirListeAction", restext::CmdOpenList, none, "Ctrl+L", false, false},
      {&ImagetteGaucheAction, "ImagetteGaucheAction", restext::CmdPictureLeft, none, "Alt+W", true,
       false},
      {&VertFlipAction, "VertFlipAction", restext::CmdVertFlip, restext::CmdVertFlipHint, "F11",
       true, false},
  };
  // Example of table order: Space is carried by TogglePlayAction, VCRPauseAction and
  // VCRPlayAction. FindByKey always returns TogglePlayAction, and when it is disabled the key rule
  // hands Space to the focused control, not to the VCR commands.
  for (const Row& row : table) {
    // The name becomes the object name. Name() returns it, commandIcon looks the picture up by it,
    // and TActionList::Find matches it. The window is the parent and owns the command.
    auto* action = new TAction(QString::fromLatin1(row.name), this);
    action->setText(row.caption);
    // SetHint emits changed even when the hint is empty, so bound controls recompute their tool
    // tips.
    action->SetHint(row.hint);
    if (row.video) action->Category = restext::VideoCategory;
    action->SetShortCut(KeyFromText(row.keys));
    action->setCheckable(row.onOff);
    action->setIcon(commandIcon(action->Name()));
    *row.action = ActionList1.Add(action);
  }
  // CarriesKey checks the primary key and these secondary keys alike, so FindByKey finds
  // GrabAction by F12 or by this key. An unreadable text gives an empty key, which never matches.
  GrabAction->SecondaryShortCuts << KeyFromText(restext::GrabSecondKey);
  // The volume commands have no primary key in the table. BuildShortcutList later gives them
  // keypad + and -, so each ends up with two keys.
  incVolumeAction->SecondaryShortCuts << KeyFromText(restext::IncVolumeSecondKey);
  decVolumeAction->SecondaryShortCuts << KeyFromText(restext::DecVolumeSecondKey);
  // A starting value only: SyncActionStates, which runs at the end of bindCommandHandlers,
  // replaces it with ImagePanelActionChecked().
  ImagePanelAction->setChecked(true);  // the picture panel is in front at start
}

// Gives each command its handler. The connection made in TAction's constructor calls OnExecute on
// every trigger, so a command left without a handler here runs nothing when triggered.
void TGrabForm::bindCommandHandlers() {
  // Turns a member function pointer into the OnExecute closure, which captures the window and the
  // pointer.
  const auto bind = [this](TAction* action, void (TGrabForm::*handler)()) {
    action->OnExecute = [this, handler] { (this->*handler)(); };
  };
  // Picture side.
  bind(optionsAction, &TGrabForm::optionsActionExecute);
  bind(BmpAction, &TGrabForm::BmpActionExecute);
  bind(JpegAction, &TGrabForm::JpegActionExecute);
  bind(PngAction, &TGrabForm::PngActionExecute);
  bind(SecretAction, &TGrabForm::SecretActionExecute);
  bind(snapAction, &TGrabForm::snapActionExecute);
  bind(GrabAction, &TGrabForm::GrabActionExecute);
  bind(AjouterNumeroAction, &TGrabForm::AjouterNumeroActionExecute);
  bind(AjouterTimecodeAction, &TGrabForm::AjouterTimecodeActionExecute);
  bind(SauverImageAction, &TGrabForm::SauverImageActionExecute);
  bind(RatioNormalAction, &TGrabForm::RatioNormalActionExecute);
  bind(Ratio4x3Action, &TGrabForm::Ratio4x3ActionExecute);
  bind(Ratio16x9Action, &TGrabForm::Ratio16x9ActionExecute);
  bind(DeinterlaceAction, &TGrabForm::DeinterlaceActionExecute);
  bind(DossierSaveAction, &TGrabForm::DossierSaveActionExecute);
  // For on/off commands such as this one, the checked state has already flipped when the handler
  // runs.
  bind(ImagePanelAction, &TGrabForm::ImagePanelActionExecute);
  bind(CopierAction, &TGrabForm::CopierActionExecute);
  bind(ImagetteGaucheAction, &TGrabForm::ImagetteGaucheActionExecute);
  bind(VertFlipAction, &TGrabForm::VertFlipActionExecute);
  // Until the About panel exists, its command only turns its on/off state.
  AproposAction->OnExecute = [this] { setAproposActionChecked(!AproposActionChecked()); };
  // Loading, stopping, quitting.
  bind(AbortAction, &TGrabForm::AbortActionExecute);
  bind(PasteAction, &TGrabForm::PasteActionExecute);
  bind(ViderAction, &TGrabForm::ViderActionExecute);
  bind(OuvrirFichierAction, &TGrabForm::OuvrirFichierActionExecute);
  // close() sends the window a close event, as the title bar's close button does.
  QuitterAction->OnExecute = [this] { close(); };
  // Navigation, sound and full screen.
  bind(FullscreenAction, &TGrabForm::FullscreenActionExecute);
  bind(MuteAction, &TGrabForm::MuteActionExecute);
  bind(ReculeHomeAction, &TGrabForm::ReculeHomeActionExecute);
  bind(AvanceEndAction, &TGrabForm::AvanceEndActionExecute);
  bind(ReculeLowAction, &TGrabForm::ReculeLowActionExecute);
  bind(AvanceLowAction, &TGrabForm::AvanceLowActionExecute);
  bind(ReculeMediumAction, &TGrabForm::ReculeMediumActionExecute);
  bind(AvanceMediumAction, &TGrabForm::AvanceMediumActionExecute);
  bind(ReculeHighAction, &TGrabForm::ReculeHighActionExecute);
  bind(AvancehighAction, &TGrabForm::AvancehighActionExecute);
  bind(ReculetrackAction, &TGrabForm::ReculetrackActionExecute);
  bind(AvanceTrackAction, &TGrabForm::AvanceTrackActionExecute);
  bind(TogglePlayAction, &TGrabForm::TogglePlayActionExecute);
  bind(VCRPauseAction, &TGrabForm::VCRPauseActionExecute);
  bind(VCRPlayAction, &TGrabForm::VCRPlayActionExecute);
  bind(VCRStopAction, &TGrabForm::VCRStopActionExecute);
  bind(incVolumeAction, &TGrabForm::incVolumeActionExecute);
  bind(decVolumeAction, &TGrabForm::decVolumeActionExecute);

  // After every command: the on/off states kept by the panels' owners show again.
  for (TAction* action : ActionList1.Actions())
    connect(action, &QAction::triggered, this, &TGrabForm::SyncActionStates);
  // The loop above connects SyncActionStates after each command's own handler connection. Qt calls
  // slots in connection order, so the sync sees the state the handler left. This direct call sets
  // the states before any command has run.
  SyncActionStates();
}

// Reads each on/off state from the window's accessor and applies it to the command. setChecked
// emits toggled, which BindButtonToAction listens to, so the bound buttons follow.
void TGrabForm::SyncActionStates() {
  // Every command is made in one pass of createCommands, so checking one pointer guards a call
  // made before that pass.
  if (!optionsAction) return;
  optionsAction->setChecked(optionsActionChecked());
  AproposAction->setChecked(AproposActionChecked());
  ImagePanelAction->setChecked(ImagePanelActionChecked());
  ImagetteGaucheAction->setChecked(ImagetteGaucheActionChecked());
  VertFlipAction->setChecked(VertFlipActionChecked());
  // Intervallo has no state accessor; its on/off state is whether intervalloframe1 is showing.
  IntervalloShowAction->setChecked(!intervalloframe1->isHidden());
}
