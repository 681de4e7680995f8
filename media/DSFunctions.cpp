/*
 * Answers platform questions asked in terms of filter names by mapping them onto GStreamer
 * elements through one fixed table. FindFilter resolves the filter category through the element
 * registry and the capture category through the device list. BuildPlatformReport gathers a version
 * warning and the messages for missing required filters. CheckPlatform shows the warning first,
 * then the fatal report.
 */
#include "media/DSFunctions.h"

#include <gst/gst.h>

#include <QStorageInfo>
#include <array>
#include <memory>

#include "core/text/restext.h"
#include "media/GstRef.h"
#include "media/GstRuntime.h"
#include "media/MediaLog.h"
#include "media/devices/VideoDevices.h"

namespace {

// missingText points at a resource string, so each row carries its message without copying it.
struct FilterRow {
  const char* filterName;
  const char* element;
  const QString* missingText;
};

// The system filters every graph of the program is built with, in the order they are checked.
const std::array<FilterRow, 7> RequiredFilters = {{
    {"Color Space Converter", "videoconvert", &restext::MissingColorConverter},
    {"SampleGrabber", "appsink", &restext::MissingSampleGrabber},
    {"Null Renderer", "fakesink", &restext::MissingNullRenderer},
    {"Avi Splitter", "avidemux", &restext::MissingAviSplitter},
    {"DV Splitter", "dvdemux", &restext::MissingDvSplitter},
    {"Smart Tee", "tee", &restext::MissingSmartTee},
    {"File Source (Async.)", "filesrc", &restext::MissingFileSource},
}};

// Names compare like the system's friendly names: the letters A to Z without regard to case,
// every other character exactly.
QString foldAsciiCase(const QString& text) {
  QString folded = text;
  for (QChar& c : folded)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return folded;
}

bool sameName(const QString& a, const QString& b) { return foldAsciiCase(a) == foldAsciiCase(b); }

bool elementInstalled(const QString& element) {
  // An empty name never counts as installed.
  if (element.isEmpty()) return false;
  EnsureGstInitialised();
  // The factory reference returned by the find is adopted and released here; only whether one
  // exists matters.
  auto factory =
      GstRef<GstElementFactory>::adopt(gst_element_factory_find(element.toUtf8().constData()));
  return bool(factory);
}

}  // namespace

QString DirectXVersion() { return GstVersionText(); }

bool IsOutdatedVersion(const QString& versionText) {
  const QStringList parts = versionText.split(QLatin1Char('.'));
  bool majorOk = false, minorOk = false;
  const int major = parts.value(0).toInt(&majorOk);
  const int minor = parts.value(1).toInt(&minorOk);
  if (!majorOk) return true;  // a version that cannot be read is no better than an old one
  // For example, "1.18.5" and "1" are outdated, "1.22" and "2.0" are not, and "abc" is outdated.
  return major < 1 || (major == 1 && (!minorOk || minor < 20));
}

QString ElementForFilter(const QString& filterName) {
  for (const FilterRow& row : RequiredFilters)
    if (sameName(filterName, QString::fromLatin1(row.filterName)))
      return QString::fromLatin1(row.element);
  // Names outside the table yield an empty string.
  return QString();
}

bool FindFilter(const QString& category, const QString& filterName) {
  if (sameName(category, FilterCategory)) {
    const QString element = ElementForFilter(filterName);
    // A name the table does not know is tried as an element name itself.
    return elementInstalled(element.isEmpty() ? filterName : element);
  }
  if (sameName(category, CaptureCategory)) {
    // The devices are listed afresh on each call.
    for (const CaptureDeviceEntry& device : videodevices::ListDevices())
      if (sameName(device.name, filterName)) return true;
  }
  return false;
}

PlatformReport BuildPlatformReport(const QString& versionText, const FilterLookup& lookup) {
  PlatformReport report;
  // A warning alone never makes the report fatal.
  if (IsOutdatedVersion(versionText))
    report.warning = restext::FillPercentS(restext::OldGstVersion, {versionText});

  QString message;
  bool first = true;
  for (const FilterRow& row : RequiredFilters) {
    // Every text but the first row's starts on a new line, even when nothing precedes it.
    if (!lookup(QString::fromLatin1(row.filterName))) {
      if (!first) message += QStringLiteral("\r\n");
      message += *row.missingText +
                 restext::FillPercentS(restext::MissingElement, {QString::fromLatin1(row.element)});
    }
    first = false;
  }
  if (!message.isEmpty())
    report.fatal = message + QStringLiteral("\r\n\r\n") + restext::YouHaveGstVersion + versionText;
  return report;
}

void CheckPlatform(const ErrorReport& showError, const QString& versionText,
                   const FilterLookup& lookup) {
  const PlatformReport report = BuildPlatformReport(versionText, lookup);
  // The flag tells showError whether the message is fatal; the warning is shown first.
  if (!report.warning.isEmpty()) showError(report.warning, false);
  if (!report.fatal.isEmpty()) showError(report.fatal, true);
}

void CheckPlatform(const ErrorReport& showError) {
  // Every required filter is looked up in the filter category.
  CheckPlatform(showError, DirectXVersion(),
                [](const QString& name) { return FindFilter(FilterCategory, name); });
}

bool ListCaptureDevices(QStringList& devices) {
  // Clearing first means a failed listing leaves no names from an earlier call.
  devices.clear();
  try {
    for (const CaptureDeviceEntry& device : videodevices::ListDevices()) devices << device.name;
    return true;
  } catch (...) {
    LogCaughtException(lcMedia, "listing the capture devices");
    return false;
  }
}

void VolumeLabel(const QString& mountPoint, QString& label) {
  const QStorageInfo volume(mountPoint);
  // On an invalid or unready volume, `label` keeps whatever the caller had in it.
  if (!volume.isValid() || !volume.isReady()) return;
  label = volume.name();
}
