// The capture menu and the capture loader: live devices and camcorders as the current source, and
// the window emptied when the device goes away.
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "core/devices/CaptureDevice.h"
#include "core/sources/grabcapture.h"
#include "core/text/restext.h"
#include "ui/UiLog.h"
#include "ui/widgets/WaitCursor.h"
#include "ui/window/main.h"

void TGrabForm::CaptureMenuPopup() {
  if (isTornDown()) return;
  ViderActionExecute();
  CaptureMenu->clear();
  QList<CaptureDeviceEntry> devices;
  if (m_captureDevices && !m_captureDevices->ListCaptureDevices(devices))
    qCWarning(lcUi) << "the capture devices could not all be listed";
  for (const CaptureDeviceEntry& device : devices) {
    // Captions as the devices name themselves: no accelerator letters.
    QString caption = device.name;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* item = CaptureMenu->addAction(caption);
    item->setData(device.id);
    connect(item, &QAction::triggered, this, [this, device] {
      // After the menu has closed: the load waits for the device's first frame.
      QTimer::singleShot(0, this, [this, device] { CaptureClick(device); });
    });
  }
  if (devices.size() == 1) {
    // One device: it is loaded at once, and the menu that drops down empty closes (left open, it
    // would take the keys meant for the source).
    CaptureMenu->clear();
    QTimer::singleShot(0, CaptureMenu, &QMenu::close);
    const CaptureDeviceEntry only = devices.first();
    QTimer::singleShot(0, this, [this, only] { CaptureClick(only); });
  } else if (devices.isEmpty()) {
    CaptureMenu->addAction(restext::NoVideoSource)->setEnabled(false);
  }
}

void TGrabForm::CaptureClick(const CaptureDeviceEntry& device) {
  if (!beginLoad(restext::PrefixCapture + device.name)) return;
  {
    OverrideCursor hourglass(Qt::WaitCursor);
    m_session->Install(
        std::make_unique<TGrabCapture>(device, m_captureDevices, *graphModule()),
        std::make_unique<TGrabCapturePosition>());
  }
  capture_reset();
}

void TGrabForm::capture_reset() {
  auto* capture = dynamic_cast<TGrabCapture*>(m_session->CurrentSource());
  if (isTornDown() || !capture) return;
  OverrideCursor hourglass(Qt::WaitCursor);
  Timer1->stop();
  Panel3->setEnabled(true);
  bringBarToFront(capture->IsTape ? nav_captureframe1 : nav_videframe1);

  auto position = std::make_unique<TGrabCapturePosition>();
  std::unique_ptr<TGrab> source = m_session->TakeSource();
  if (!renderNewSource(std::move(source), std::move(position), restext::PrefixCapture)) return;
  showCaptureNotices();

  setHint(EnCoursLab, restext::CaptureSourceHint);
  showHint(DureeLab, false);
  showHint(EnCoursLab, true);
  showSourceBar(capture->IsTape ? nav_captureframe1 : nav_videframe1);
  tb->hide();  // a live stream has no place to move to
  if (SettingsBtn) SettingsBtn->setEnabled(true);
  // The graph reports the loss on this thread; the window empties once that report is over.
  const uint64_t serial = m_session->SourceSerial();
  capture->SetDeviceLostHandler([this, serial] {
    QTimer::singleShot(0, this, [this, serial] {
      if (!isTornDown() && serial == m_session->SourceSerial()) fgGraphDeviceLost();
    });
  });
  Timer1->start();
}

void TGrabForm::fgGraphDeviceLost() {
  qCInfo(lcUi) << "the capture device went away:" << m_session->CurrentSource()->Description;
  ViderActionExecute();
}
