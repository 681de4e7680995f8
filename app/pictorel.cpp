// Program entry: the main window first (its creation must not need the media modules), shown at
// once; then, as soon as the media framework is ready, the scene module, the graph module and
// the capture devices; then the message loop.
#include <QApplication>
#include <QIcon>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <mutex>

#include "core/sources/TimingTrace.h"
#include "media/GstRecordingTimes.h"
#include "media/GstRuntime.h"
#include "media/devices/DeviceCatalog.h"
#include "media/graph.h"
#include "media/scenes.h"
#include "ui/desktop/QtDialogs.h"
#include "ui/desktop/QtShell.h"
#include "ui/window/main.h"

namespace {

// Meets the framework's start (on its own thread) and the window (on this one), whichever comes
// first: on a first run the framework builds its plugin registry, which takes seconds.
class FrameworkStart {
 public:
  // Called on the framework's thread once it is ready.
  void Ready() {
    std::function<void()> whenReady;
    {
      const std::lock_guard lock(m_lock);
      m_ready = true;
      whenReady = std::move(m_whenReady);
    }
    if (whenReady) whenReady();
  }
  // True when the framework is ready now; otherwise `whenReady` runs on its thread once it is.
  bool ReadyOrLater(std::function<void()> whenReady) {
    const std::lock_guard lock(m_lock);
    if (!m_ready) m_whenReady = std::move(whenReady);
    return m_ready;
  }
  // The window is going: a framework that becomes ready from now on has nobody to tell.
  void Forget() {
    const std::lock_guard lock(m_lock);
    m_whenReady = nullptr;
  }

 private:
  std::mutex m_lock;
  bool m_ready = false;
  std::function<void()> m_whenReady;
};

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer before anything needs a display.
  TraceMark("main");
  if (TGrabForm::PrintInformationOption(argc, argv)) return 0;
  static FrameworkStart framework;  // outlives the framework's thread, joined at exit
  StartMediaFrameworkEarly([] { framework.Ready(); });
  QApplication app(argc, argv);
  // The desktop entry's name ties the windows to the installed entry and its icon; the icon is
  // compiled in as well, for a program run from its build folder.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.pictorel.Pictorel"));
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/pictorel-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);
  TraceMark("application");
  TGrabForm form;
  TraceMark("window built");
  QtDialogs dialogs(&form);
  QtShell shell;
  form.SetServices(&dialogs, &shell);

  std::unique_ptr<Tsm> sm;
  std::unique_ptr<Tdm> dm;
  std::unique_ptr<DeviceCatalog> devices;
  std::unique_ptr<GstRecordingTimes> recordingTimes;
  const auto makeMediaModules = [&] {
    sm = std::make_unique<Tsm>(dialogs);
    form.SetSceneModule(sm.get());
    dm = std::make_unique<Tdm>();
    devices = std::make_unique<DeviceCatalog>();  // the simulated devices too with
                                                  // PICTOREL_SIMULATED_DEVICES=1
    form.SetCaptureDevices(devices.get());
    recordingTimes = std::make_unique<GstRecordingTimes>();
    form.session().SetRecordingTimes(recordingTimes.get());
    form.SetGraphModule(dm.get());  // last: the loads that waited for it go on
    TraceMark("graph module");
  };
  const bool ready = framework.ReadyOrLater([&form, &makeMediaModules] {
    QMetaObject::invokeMethod(&form, makeMediaModules, Qt::QueuedConnection);
  });
  if (ready)
    makeMediaModules();
  else
    form.ExpectGraphModule();  // the window says so, and loads wait

  form.CloseOnTerminationSignals();  // kill and Ctrl+C close the window as Quit would
  form.show();
  TraceMark("shown");
  const int exitCode = app.exec();
  TraceMark("event loop ended");
  // A loop ended otherwise than by closing the window still takes the close path, so the source
  // is gone before the graph module it plays through.
  form.close();
  form.session().SetRecordingTimes(nullptr);
  TraceMark("closed");
  // A run that ends before the framework's start-up has finished (a quick /Q, a file that does
  // not load) lets that start-up finish first: otherwise it would call into the window and the
  // display's teardown from its own thread while they are being destroyed.
  framework.Forget();
  FinishMediaFrameworkStart();
  TraceMark("media framework start-up over");
  // A run from the command line says whether every load and save it made succeeded.
  return exitCode != 0 ? exitCode : (form.UnattendedFailures() > 0 ? 1 : 0);
}
