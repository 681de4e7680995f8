/*
 * Keeps one capture format per device identity in an ini file and decides which kept format a
 * stream gets. CaptureFormatStore reloads the whole file on every Load and Save. KeptFormat pairs
 * a store with one device identity and holds the current choice in memory: load checks the kept
 * format against the offered list, forStream rechecks it before each stream, and choose saves at
 * once. Each refusal is queued as a note for takeNotes.
 */
#include "core/devices/CaptureFormatStore.h"

#include <QDir>
#include <QFileInfo>

#include "core/Log.h"
#include "core/settings/IniFile.h"
#include "core/settings/PrefsStore.h"

namespace {

const QString FormatKey = QStringLiteral("PixelFormat");
const QString WidthKey = QStringLiteral("Width");
const QString HeightKey = QStringLiteral("Height");
const QString RateKey = QStringLiteral("FrameRate");  // "30/1"

// A device identity as a section name: brackets and line breaks would end the header early.
QString sectionFor(const QString& deviceId) {
  // Example: "usb[1]" becomes "usb_1_"; identities that differ only in these characters share one
  // section.
  QString section = deviceId;
  for (QChar& c : section)
    if (c == u'[' || c == u']' || c == u'\n' || c == u'\r') c = u'_';
  return section;
}

}  // namespace

QString CaptureFormatStore::standardPath() {
  const QString folder = standardPrefsLocations().makerFolder();
  // Empty when no folder is known, which makes Load and Save do nothing.
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/CaptureFormats.conf");
}

std::optional<CaptureFormat> CaptureFormatStore::Load(const QString& deviceId) const {
  if (m_path.isEmpty() || deviceId.isEmpty()) return std::nullopt;
  const IniFile ini = IniFile::load(m_path);
  const QString section = sectionFor(deviceId);
  const auto format = ini.value(section, FormatKey);
  const auto width = ini.value(section, WidthKey);
  const auto height = ini.value(section, HeightKey);
  const auto rate = ini.value(section, RateKey);
  // A section missing any of the four keys counts as no kept format, with no log line.
  if (!format || !width || !height || !rate) return std::nullopt;
  CaptureFormat kept;
  kept.pixelFormat = *format;
  // Each flag stays false unless its conversion succeeds, so a rate without exactly one slash,
  // such as "30", fails the check below.
  bool ok[4] = {};
  kept.width = width->toInt(&ok[0]);
  kept.height = height->toInt(&ok[1]);
  const QStringList parts = rate->split(QLatin1Char('/'));
  if (parts.size() == 2) {
    kept.rateNumerator = parts[0].trimmed().toInt(&ok[2]);
    kept.rateDenominator = parts[1].trimmed().toInt(&ok[3]);
  }
  if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || kept.pixelFormat.isEmpty() || kept.width <= 0 ||
      kept.height <= 0 || kept.rateNumerator <= 0 || kept.rateDenominator <= 0) {
    qCInfo(lcCore) << "the format kept for" << deviceId << "is not one; the device chooses";
    return std::nullopt;
  }
  return kept;
}

bool CaptureFormatStore::Save(const QString& deviceId, const CaptureFormat& format) const {
  if (m_path.isEmpty() || deviceId.isEmpty()) return false;
  IniFile ini = IniFile::load(m_path);
  const QString section = sectionFor(deviceId);
  // An existing file that cannot be read is not overwritten, so the other devices' sections are
  // not lost.
  if (ini.unreadable()) {
    qCWarning(lcCore) << "the capture formats file cannot be read, left as it is:" << m_path;
    return false;
  }
  ini.setValue(section, FormatKey, format.pixelFormat);
  ini.setValue(section, WidthKey, QString::number(format.width));
  ini.setValue(section, HeightKey, QString::number(format.height));
  ini.setValue(section, RateKey,
               QStringLiteral("%1/%2").arg(format.rateNumerator).arg(format.rateDenominator));
  // Creates the folder on first save; its result is unchecked, and a failure shows up in save.
  QDir().mkpath(QFileInfo(m_path).absolutePath());
  if (!ini.save(m_path)) {
    qCWarning(lcCore) << "the capture format could not be kept in" << m_path;
    return false;
  }
  return true;
}

void KeptFormat::load(const QList<CaptureFormat>& offered) {
  m_chosen.reset();
  if (!m_store) return;
  const auto kept = m_store->Load(m_deviceId);
  if (!kept) return;
  // Uses the defaulted equality, so every field, the rate's numerator and denominator included,
  // must match exactly.
  if (offered.contains(*kept)) {
    m_chosen = kept;
    return;
  }
  qCWarning(lcCore) << "the device" << m_deviceId
                    << "no longer offers the format kept for it:" << kept->text();
  m_notes << QStringLiteral("The device no longer offers %1; it sends its own format.")
                 .arg(kept->text());
}

std::optional<CaptureFormat> KeptFormat::forStream(const QList<CaptureFormat>& offeredNow) {
  // The choice passes unchanged when there is none, the offer is unknown, or it is offered;
  // m_chosen is never cleared here.
  if (!m_chosen || offeredNow.isEmpty() || offeredNow.contains(*m_chosen)) return m_chosen;
  qCWarning(lcCore) << "the device" << m_deviceId << "does not offer" << m_chosen->text()
                    << "now; it sends its own format";
  m_notes << QStringLiteral("The device does not offer %1 now; it sends its own format.")
                 .arg(m_chosen->text());
  return std::nullopt;
}

void KeptFormat::choose(const CaptureFormat& format) {
  m_chosen = format;
  // The in-memory choice changes even when saving fails, since Save's result is ignored.
  if (m_store) m_store->Save(m_deviceId, format);
}
