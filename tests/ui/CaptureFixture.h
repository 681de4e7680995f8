// What the capture tests of the window share: a device catalog of the simulated devices only (the
// machine's own would make the lists vary), and loading one of them into the window.
#pragma once

#include <memory>

#include "core/sources/grabcapture.h"
#include "media/devices/DeviceCatalog.h"
#include "tests/ui/AutoFixture.h"

namespace automation {

class CaptureTest : public AutoTest {
 protected:
  // `formatFile` empty: the capture formats go to the standard file.
  static std::unique_ptr<DeviceCatalog> makeCatalog(bool simulated,
                                                    const QString& formatFile = QString()) {
    DeviceCatalog::Options options;
    options.realDevices = false;
    options.simulatedDevices = simulated;
    if (!formatFile.isEmpty()) options.formatFile = formatFile;
    return std::make_unique<DeviceCatalog>(options);
  }

  void loadDevice(const QString& name) {
    const QString id =
        name == SimulatedDeviceSet::CameraName ? "simulated:camera" : "simulated:camcorder";
    form->CaptureClick({name, id});
    ASSERT_NE(capture(), nullptr) << name.toStdString();
  }

  TGrabCapture* capture() const { return dynamic_cast<TGrabCapture*>(form->session().CurrentSource()); }

  std::unique_ptr<DeviceCatalog> catalog;
};

}  // namespace automation
