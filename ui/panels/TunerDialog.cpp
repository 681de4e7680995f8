/*
 * Reads the tuner's state once into two editors and sends each later change straight to the device
 * through the settings, logging refusals. The state is read before the connections are made, so
 * filling the editors sends nothing back.
 */
#include "ui/panels/TunerDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "ui/UiLog.h"

TunerDialog::TunerDialog(CaptureSettings& settings, QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  TunerState tuner;
  settings.GetTuner(tuner);
  m_standards = new QComboBox(this);
  m_standards->addItems(tuner.standards);
  m_standards->setCurrentIndex(tuner.standard);
  m_frequency = new QSpinBox(this);
  // QSpinBox holds int, so limits and a frequency above its maximum are capped: 3000000000 kHz
  // shows as 2147483647.
  constexpr uint32_t most = uint32_t(std::numeric_limits<int>::max());
  m_frequency->setRange(int(std::min(tuner.minimum, most)), int(std::min(tuner.maximum, most)));
  m_frequency->setValue(int(std::min(tuner.frequency, most)));
  m_frequency->setSuffix(QStringLiteral(" kHz"));
  // Without keyboard tracking, valueChanged fires when typing ends, not on each digit, so partial
  // numbers never reach the tuner.
  m_frequency->setKeyboardTracking(false);
  form->addRow(tr("Standard"), m_standards);
  form->addRow(tr("Frequency"), m_frequency);
  // Both handlers hold a reference to settings, so the settings must outlive the dialog.
  connect(m_standards, &QComboBox::currentIndexChanged, this, [&settings](int index) {
    if (index >= 0 && !settings.SetStandard(index))
      qCInfo(lcUi) << "the tuner refused standard" << index;
  });
  connect(m_frequency, &QSpinBox::valueChanged, this, [&settings](int kHz) {
    if (!settings.SetFrequency(uint32_t(kHz))) qCInfo(lcUi) << "the tuner refused" << kHz << "kHz";
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}
