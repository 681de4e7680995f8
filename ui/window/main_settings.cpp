// The capture settings menu: the dialogs the current capture device offers (its controls, its
// formats, its inputs, its tuner, its sound) and the "Video Input" submenu of its inputs.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>
#include <exception>

#include "core/desktop/Dialogs.h"
#include "core/devices/CaptureSettings.h"
#include "core/sources/grabcapture.h"
#include "core/text/restext.h"
#include "ui/UiLog.h"
#include "ui/widgets/VideoWidget.h"
#include "ui/window/main.h"

namespace {

TGrabCapture* captureOf(TGrab* source) { return dynamic_cast<TGrabCapture*>(source); }

}  // namespace

void TGrabForm::SettingsMenuPopup() {
  if (isTornDown()) return;
  RefreshDeviceInterfaces();
  SettingsMenu->clear();
  // The submenus of the last popup go with their entries.
  for (QMenu* old : SettingsMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
    delete old;
  BuildSettingsMenu(m_session->CurrentSource(), SettingsMenu);
  if (SettingsMenu->isEmpty()) SettingsMenu->addAction(restext::NoSettings);
}

void TGrabForm::RefreshDeviceInterfaces() {
  try {
    TGrabCapture* capture = captureOf(m_session->CurrentSource());
    InputRouter.reset();
    InputRouterCount = 0;
    CaptureSettings* settings = capture ? capture->Settings() : nullptr;
    // A device with nothing to set (a camcorder) keeps running: no entry could start it again.
    if (!settings) return;
    // The device is left idle while its settings may change.
    capture->StopGraph();
    if (auto routing = settings->InputRouting()) {
      InputRouter =
          std::make_unique<TCrossbar>(CrossbarPeer{CrossbarPeer::Kind::Switch, routing, 0});
      InputRouterCount = InputRouter->InputCount();
    }
  } catch (const std::exception& error) {
    qCInfo(lcUi) << "the capture device's settings could not be read:" << error.what();
  }
}

void TGrabForm::BuildSettingsMenu(TGrab* source, QMenu* menu) {
  SettingsIds = SettingsEntryIds();
  TGrabCapture* capture = captureOf(source);
  CaptureSettings* settings = capture ? capture->Settings() : nullptr;
  if (!settings) return;
  int tag = 0;
  const auto add = [&](const QString& caption, int& id) {
    QAction* entry = menu->addAction(caption);
    id = tag++;
    entry->setData(id);
    connect(entry, &QAction::triggered, this, [this, id] {
      // After the menu has closed: the graph is built again and waits for its first frame.
      QTimer::singleShot(0, this, [this, id] { SettingsItemClick(id); });
    });
  };
  // A DV stream carries its own format and has no inputs or tuner to choose.
  const bool interleaved = settings->Interleaved();
  if (settings->HasVideoControls()) add(restext::SettingsCaptureFilter, SettingsIds.captureFilter);
  if (!interleaved && !settings->Formats().isEmpty())
    add(restext::SettingsCapturePin, SettingsIds.capturePin);
  if (!interleaved && settings->InputRouting())
    add(restext::SettingsCrossbar, SettingsIds.crossbar);
  TunerState tuner;
  if (!interleaved && settings->GetTuner(tuner)) add(restext::SettingsTvTuner, SettingsIds.tvTuner);
  if (settings->HasAudioControls()) add(restext::SettingsTvAudio, SettingsIds.tvAudio);

  if (!InputRouter || InputRouterCount <= 0) return;
  menu->addSeparator()->setData(tag);
  SettingsIds.videoInput = tag++;
  QMenu* inputs = menu->addMenu(restext::SettingsVideoInput);
  inputs->setObjectName("VideoInputMenu");
  inputs->menuAction()->setData(tag++);
  auto* group = new QActionGroup(inputs);
  // The input routed now is checked; nothing is routed by opening the menu.
  const int32_t routed = InputRouter->RoutedInput();
  for (int32_t i = 0; i < InputRouterCount; ++i) {
    QString name;
    if (InputRouter->InputName(i, name) != S_OK) continue;
    QAction* item = inputs->addAction(name);
    item->setData(i);
    item->setCheckable(true);
    item->setChecked(i == routed);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { InputItemClick(item); });
  }
}

void TGrabForm::SettingsItemClick(int tag) {
  if (isTornDown()) return;
  TGrabCapture* capture = captureOf(m_session->CurrentSource());
  CaptureSettings* settings = capture ? capture->Settings() : nullptr;
  if (!settings || tag < 0) return;
  const uint64_t serial = m_session->SourceSerial();
  const std::weak_ptr<void> alive = aliveToken();
  capture->TakeGraphApart();
  try {
    struct Entry {
      int id;
      CaptureDialog dialog;
      const QString& caption;
    };
    const Entry entries[] = {
        {SettingsIds.captureFilter, CaptureDialog::Controls, restext::SettingsCaptureFilter},
        {SettingsIds.capturePin, CaptureDialog::Format, restext::SettingsCapturePin},
        {SettingsIds.crossbar, CaptureDialog::Inputs, restext::SettingsCrossbar},
        {SettingsIds.tvTuner, CaptureDialog::Tuner, restext::SettingsTvTuner},
        {SettingsIds.tvAudio, CaptureDialog::AudioControls, restext::SettingsTvAudio},
    };
    for (const Entry& entry : entries) {
      if (entry.id != tag || !dialogs()) continue;
      QString title = entry.caption;
      title.remove(QStringLiteral("..."));
      dialogs()->ShowCaptureSettings(entry.dialog, capture->DeviceName + " - " + title, *settings);
    }
  } catch (const std::exception& error) {
    qCInfo(lcUi) << "the capture settings dialog failed:" << error.what();
  }
  // Whatever the dialog did: the same device comes back, in its new format.
  if (alive.expired() || serial != m_session->SourceSerial() || captureOf(m_session->CurrentSource()) != capture)
    return;
  rebuildCaptureGraph();
}

void TGrabForm::InputItemClick(QAction* entry) {
  if (isTornDown() || !entry || !InputRouter) return;
  QActionGroup* group = entry->actionGroup();
  QAction* before = nullptr;
  const int32_t routed = InputRouter->RoutedInput();
  if (group)
    for (QAction* item : group->actions())
      if (item->data().toInt() == routed) before = item;
  if (InputRouter->SelectInput(entry->data().toInt()) == S_OK) {
    entry->setChecked(true);
  } else {
    qCInfo(lcUi) << "the input could not be routed:" << entry->text();
    if (before)
      before->setChecked(true);
    else
      entry->setChecked(false);
  }
  // The menu left the device idle: it runs again on its (new) input.
  if (captureOf(m_session->CurrentSource()))
    QTimer::singleShot(0, this, [this, serial = m_session->SourceSerial()] {
      if (!isTornDown() && serial == m_session->SourceSerial()) rebuildCaptureGraph();
    });
}

void TGrabForm::rebuildCaptureGraph() {
  TGrabCapture* capture = captureOf(m_session->CurrentSource());
  if (!capture) return;
  const uint64_t serial = m_session->SourceSerial();
  const std::weak_ptr<void> alive = aliveToken();
  const uint8_t code = capture->Render(VideoWindow1);
  if (alive.expired() || serial != m_session->SourceSerial()) return;
  showCaptureNotices();
  if (code != RenderOk) {
    ReportLoadError(restext::PrefixCapture + capture->Description, code);
    return;
  }
  fitToNewFrame();  // the format may have changed
}

void TGrabForm::showCaptureNotices() {
  TGrabCapture* capture = captureOf(m_session->CurrentSource());
  CaptureSettings* settings = capture ? capture->Settings() : nullptr;
  if (!settings) return;
  const QStringList notices = settings->TakeNotices();
  if (notices.isEmpty()) return;
  qCInfo(lcUi) << "capture device notices:" << notices;
  if (dialogs()) dialogs()->Inform(notices.join(QLatin1Char('\n')));
}
