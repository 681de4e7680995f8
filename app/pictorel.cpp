// Program entry: the main window first (its creation must not need the media modules), then the
// scene module, then the graph module, then the message loop.
#include <QApplication>

#include "media/devices/DeviceCatalog.h"
#include "media/graph.h"
#include "media/scenes.h"
#include "ui/desktop/QtDialogs.h"
#include "ui/desktop/QtShell.h"
#include "ui/window/main.h"

int main(int argc, char** argv) {
  // --help and --version answer before anything needs a display.
  if (TGrabForm::PrintInformationOption(argc, argv)) return 0;
  QApplication app(argc, argv);
  TGrabForm form;
  QtDialogs dialogs(&form);
  QtShell shell;
  form.SetServices(&dialogs, &shell);
  Tsm sm(dialogs);
  form.SetSceneModule(&sm);
  Tdm dm;
  form.SetGraphModule(&dm);
  DeviceCatalog devices;  // the simulated devices too with PICTOREL_SIMULATED_DEVICES=1
  form.SetCaptureDevices(&devices);
  form.CloseOnTerminationSignals();  // kill and Ctrl+C close the window as Quit would
  form.show();
  const int exitCode = app.exec();
  // A loop ended otherwise than by closing the window still takes the close path, so the source
  // is gone before the graph module it plays through.
  form.close();
  // A run from the command line says whether every load and save it made succeeded.
  return exitCode != 0 ? exitCode : (form.UnattendedFailures() > 0 ? 1 : 0);
}
