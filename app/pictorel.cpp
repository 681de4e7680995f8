// Program entry: the main window first (its creation must not need the media modules), then the
// scene module, then the graph module, then the message loop.
#include <QApplication>

#include "core/sources/TimingTrace.h"
#include "media/GstRuntime.h"
#include "media/devices/DeviceCatalog.h"
#include "media/graph.h"
#include "media/scenes.h"
#include "ui/desktop/QtDialogs.h"
#include "ui/desktop/QtShell.h"
#include "ui/window/main.h"

int main(int argc, char** argv) {
  // --help and --version answer before anything needs a display.
  TraceMark("main");
  if (TGrabForm::PrintInformationOption(argc, argv)) return 0;
  StartMediaFrameworkEarly();
  QApplication app(argc, argv);
  TraceMark("application");
  TGrabForm form;
  TraceMark("window built");
  QtDialogs dialogs(&form);
  QtShell shell;
  form.SetServices(&dialogs, &shell);
  Tsm sm(dialogs);
  form.SetSceneModule(&sm);
  Tdm dm;
  form.SetGraphModule(&dm);
  DeviceCatalog devices;  // the simulated devices too with PICTOREL_SIMULATED_DEVICES=1
  form.SetCaptureDevices(&devices);
  TraceMark("graph module");
  form.CloseOnTerminationSignals();  // kill and Ctrl+C close the window as Quit would
  form.show();
  TraceMark("shown");
  const int exitCode = app.exec();
  TraceMark("event loop ended");
  // A loop ended otherwise than by closing the window still takes the close path, so the source
  // is gone before the graph module it plays through.
  form.close();
  TraceMark("closed");
  // A run from the command line says whether every load and save it made succeeded.
  return exitCode != 0 ? exitCode : (form.UnattendedFailures() > 0 ? 1 : 0);
}
