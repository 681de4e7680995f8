/*
 * Builds the disc menu's list on a worker thread that starts in the constructor. The worker opens
 * each drive and image and keeps those whose kind is not None. It raises m_done when it is
 * finished, and only then does Take hand over the results. The destructor cancels and joins the
 * worker.
 */
#include "core/devices/DiscListing.h"

#include "core/Log.h"
#include "core/devices/DiscLayout.h"
#include "core/sources/FlagWait.h"

// m_worker is declared last, so the thread starts only once the other members are initialized.
DiscListing::DiscListing(DiscDrives& drives) : m_drives(drives), m_worker([this] { run(); }) {}

DiscListing::~DiscListing() {
  Cancel();
  m_worker.join();
}

std::vector<ListedDisc> DiscListing::Take() {
  if (!Done()) return {};
  return std::move(m_found);
}

void DiscListing::run() {
  QStringList names;
  try {
    names = m_drives.DriveNames();
  } catch (...) {
    LogCaughtException(lcCore, "listing the optical drives and disc images");
  }
  for (const QString& name : names) {
    if (m_cancel.load()) {
      qCInfo(lcCore) << "disc listing cancelled before" << name;
      break;
    }
    // One unreadable drive or damaged image is left out; the others are still listed.
    try {
      const std::unique_ptr<DiscVolume> disc = m_drives.Open(name);
      if (!disc) {
        qCInfo(lcCore) << "disc menu:" << name << "left out: no disc that reads";
        continue;
      }
      const DiscKind kind = MenuDiscKind(*disc);
      if (kind == DiscKind::None) {
        qCInfo(lcCore) << "disc menu:" << name << "left out: not a VCD, SVCD or DVD";
        continue;
      }
      m_found.push_back({name, DiscMenuCaption(name, disc->VolumeLabel(), kind)});
    } catch (...) {
      LogCaughtException(lcCore, qPrintable(QStringLiteral("reading %1").arg(name)));
    }
  }
  // Reached after a cancel or any exceptions too, so Done() always turns true in the end.
  RaiseFlag(m_done);
}
