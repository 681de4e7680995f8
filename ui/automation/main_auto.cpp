// Set-up of the automation: the intervalometer and About panels and their commands, the watch
// that starts a pending command list, and the --help and --version options.
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "core/Version.h"
#include "core/settings/Preferences.h"
#include "core/text/restext.h"
#include "ui/automation/ActivationWatch.h"
#include "ui/panels/aproposUnit.h"
#include "ui/panels/intervallo.h"
#include "ui/window/main.h"

// --- Set-up --------------------------------------------------------------------------------------

void TGrabForm::buildAutomation() {
  // The panel is built inside the window's intervalloframe1 container, and its English texts are
  // set before any of its signals are connected.
  m_intervalloFrame = new Tintervalloframe(intervalloframe1);
  m_intervalloFrame->ApplyEnglishTexts();
  Tintervalloframe* panel = m_intervalloFrame;
  // Each change is stored in Prefs at once. UpdateIntervallo then works out the interval again
  // and, over a file or a disc, the number of pictures.
  connect(panel, &Tintervalloframe::valueChanged, this, [this](int value) {
    Prefs.IntervalloValue = value;
    UpdateIntervallo();
  });
  connect(panel, &Tintervalloframe::unitChanged, this, [this](int unit) {
    // A unit outside the range is pinned to the nearer bound before the cast, so Prefs only ever
    // holds a seconds-to-minutes unit.
    Prefs.IntervalloUnit = IntervalloUnitIndex(std::clamp(unit, int(UnitSeconds), int(UnitMinutes)));
    UpdateIntervallo();
  });
  // The switch goes through the action, so it runs the same IntervalloGoActionExecute path as the
  // menu entry or a command list.
  connect(panel, &Tintervalloframe::switchClicked, this, [this] { IntervalloGoAction->Execute(); });
  connect(panel, &Tintervalloframe::beepClicked, this,
          [](bool checked) { Prefs.BeepOn = checked; });
  // Each time the panel's countdown runs out, the live run takes its next tick.
  connect(panel, &Tintervalloframe::countdownElapsed, this, &TGrabForm::intervalloframe1chronoTimer);

  m_aproposFrame = new TAproposFrame(AproposFrame1);
  m_aproposFrame->ApplyEnglishTexts();
  connect(m_aproposFrame, &TAproposFrame::closeClicked, this,
          [this] { ImagePanelAction->Execute(); });

  // The actions only call their handler through OnExecute, so these hooks must be set before the
  // first Execute.
  IntervalloGoAction->OnExecute = [this] { IntervalloGoActionExecute(); };
  IntervalloShowAction->OnExecute = [this] { IntervalloShowActionExecute(); };
  BeepAction->OnExecute = [this] { BeepActionExecute(); };
  OuvrirListeAction->OnExecute = [this] { OuvrirListeActionExecute(); };
  AproposAction->OnExecute = [this] { AproposActionExecute(); };

  // Owned by the window as its QObject parent, and watching it through an event filter from
  // construction on.
  new ActivationWatch(this);
}

QString TGrabForm::ProgramVersionText() {
  // The numbers come from the version constants built into the program and fill the format text in
  // order.
  return QString::asprintf(qPrintable(restext::VersionFormat), pictorel_version::Major,
                           pictorel_version::Minor, pictorel_version::Patch);
}

// The arguments are scanned from the first one after the program name, and only exact matches
// count. The first information option found is printed and gives true, so the caller can end
// without opening the window.
bool TGrabForm::PrintInformationOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QByteArray argument(argv[i]);
    if (argument == "--help" || argument == "-h") {  // "-h" is no command letter
      // With argc at 0 there is no argv[0], so the product name in lower case stands for the
      // program's name.
      const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                                       : restext::ProductName.toLower();
      std::fputs(qPrintable(restext::FillPercentS(restext::UsageText, {program})), stdout);
      return true;
    }
    if (argument == "--version") {
      std::fputs(qPrintable(restext::FillPercentS(restext::VersionLine,
                                                  {restext::ProductName, ProgramVersionText()})),
                 stdout);
      return true;
    }
  }
  return false;
}
