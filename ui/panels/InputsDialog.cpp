/*
 * Lists the inputs of the device's routing switch through a TCrossbar. Each input shows the name
 * InputName gives and, when the switch is an InputSwitch, the name of the video input its first
 * route leads to. The current route is selected before the row connection exists, so opening the
 * dialog routes nothing. Each later row change asks the crossbar to route that input and logs a
 * failure.
 */
#include "ui/panels/InputsDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/devices/InputSwitch.h"
#include "ui/UiLog.h"

InputsDialog::InputsDialog(CaptureSettings& settings, QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  m_list = new QListWidget(this);
  layout->addWidget(m_list);
  const std::shared_ptr<CrossbarSwitch> routing = settings.InputRouting();
  m_crossbar = std::make_unique<TCrossbar>(
      routing ? CrossbarPeer{CrossbarPeer::Kind::Switch, routing, 0} : CrossbarPeer());
  const auto* inputs = dynamic_cast<const InputSwitch*>(routing.get());
  for (int32_t i = 0; i < m_crossbar->InputCount(); ++i) {
    QString name;
    m_crossbar->InputName(i, name);
    const int32_t pin = m_crossbar->Routes()[size_t(i)].front().VideoInput;
    // The device's name is added only when the pin falls within the InputSwitch's list of video
    // inputs.
    if (inputs && pin < inputs->VideoInputs().size())
      name += QStringLiteral(" (%1)").arg(inputs->VideoInputs()[pin].name);
    m_list->addItem(name);
  }
  m_list->setCurrentRow(m_crossbar->RoutedInput());
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && m_crossbar->SelectInput(row) != S_OK)
      qCInfo(lcUi) << "the input could not be routed:" << row;
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}
