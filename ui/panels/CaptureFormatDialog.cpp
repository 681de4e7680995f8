/*
 * Lets the user pick a capture format from the device's list through three chained lists: pixel
 * format, then the sizes offered for it, then the rates offered for that pair. fillSizes refills
 * the sizes and always ends in fillRates, each keeping the wanted entry when it is still offered
 * and falling back to the first one otherwise. selectedFormat maps the three current choices back
 * to one listed format, and accept stores it in the settings only when such a format exists.
 */
#include "ui/panels/CaptureFormatDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString sizeText(const CaptureFormat& f) {
  return QStringLiteral("%1 x %2").arg(f.width).arg(f.height);
}

// Whole rates print without decimals and others with two: 30/1 gives "30 fps", 30000/1001 gives
// "29.97 fps".
QString rateText(const CaptureFormat& f) {
  if (f.rateDenominator > 0 && f.rateNumerator % f.rateDenominator == 0)
    return QStringLiteral("%1 fps").arg(f.rateNumerator / f.rateDenominator);
  return QStringLiteral("%1 fps").arg(double(f.rateNumerator) / f.rateDenominator, 0, 'f', 2);
}

}  // namespace

CaptureFormatDialog::CaptureFormatDialog(CaptureSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_formats(settings.Formats()) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  m_pixelFormats = new QComboBox(this);
  m_sizes = new QComboBox(this);
  m_rates = new QComboBox(this);
  form->addRow(tr("Pixel format"), m_pixelFormats);
  form->addRow(tr("Size"), m_sizes);
  form->addRow(tr("Frame rate"), m_rates);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CaptureFormatDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // The device's chosen format wins; without one the first listed format is the start, and with an
  // empty list a default-built format is used.
  const CaptureFormat start =
      settings.ChosenFormat().value_or(m_formats.isEmpty() ? CaptureFormat() : m_formats.first());
  for (const CaptureFormat& f : m_formats)
    if (m_pixelFormats->findText(f.pixelFormat) < 0) m_pixelFormats->addItem(f.pixelFormat);
  // findText gives -1 when the start's pixel format is not listed, and std::max turns that into
  // the first entry.
  m_pixelFormats->setCurrentIndex(std::max(0, m_pixelFormats->findText(start.pixelFormat)));
  // The connections below are made only after this first fill, so setting the start indexes
  // triggers no refills; this call fills the sizes and the rates by hand.
  fillSizes(start);
  // A change above keeps what it can of the choices below.
  connect(m_pixelFormats, &QComboBox::currentIndexChanged, this,
          [this] { fillSizes(selectedFormat().value_or(CaptureFormat())); });
  connect(m_sizes, &QComboBox::currentIndexChanged, this,
          [this] { fillRates(selectedFormat().value_or(CaptureFormat())); });
}

void CaptureFormatDialog::fillSizes(const CaptureFormat& wanted) {
  const QString wantedSize = sizeText(wanted);
  {
    // Without the blocker, each clear and addItem would fire currentIndexChanged and run fillRates
    // through the connection; fillRates runs once at the end instead.
    const QSignalBlocker quiet(m_sizes);
    m_sizes->clear();
    for (const CaptureFormat& f : m_formats)
      if (f.pixelFormat == m_pixelFormats->currentText() && m_sizes->findText(sizeText(f)) < 0)
        m_sizes->addItem(sizeText(f), QSize(f.width, f.height));
    m_sizes->setCurrentIndex(std::max(0, m_sizes->findText(wantedSize)));
  }
  fillRates(wanted);
}

void CaptureFormatDialog::fillRates(const CaptureFormat& wanted) {
  const QSignalBlocker quiet(m_rates);
  const QSize size = m_sizes->currentData().toSize();
  m_rates->clear();
  for (const CaptureFormat& f : m_formats)
    if (f.pixelFormat == m_pixelFormats->currentText() && QSize(f.width, f.height) == size)
      m_rates->addItem(rateText(f), QPoint(f.rateNumerator, f.rateDenominator));
  // The wanted rate is found by its text, so 60/2 and 30/1 both match "30 fps", and the first such
  // entry wins.
  m_rates->setCurrentIndex(std::max(0, m_rates->findText(rateText(wanted))));
}

// Returns the first format that matches all three choices. It returns nullopt when a list is empty
// or that combination is not offered.
std::optional<CaptureFormat> CaptureFormatDialog::selectedFormat() const {
  const QSize size = m_sizes->currentData().toSize();
  const QPoint rate = m_rates->currentData().toPoint();
  for (const CaptureFormat& f : m_formats)
    if (f.pixelFormat == m_pixelFormats->currentText() && QSize(f.width, f.height) == size &&
        f.rateNumerator == rate.x() && f.rateDenominator == rate.y())
      return f;
  return std::nullopt;
}

void CaptureFormatDialog::accept() {
  // With no match, OK still closes the dialog, and the settings keep their earlier choice.
  if (const auto chosen = selectedFormat()) m_settings.ChooseFormat(*chosen);
  QDialog::accept();
}
