// The disc menu's list, made on a thread of its own: opening each drive and image and reading its
// folders may take seconds (a drive spinning up), and must never hold the window. A listing can
// be cancelled at any time (the window closing, the program ending): it stops before the next
// drive or image, so that its end waits only for the one being read.
#pragma once

#include <QString>
#include <atomic>
#include <thread>
#include <vector>

#include "core/devices/DiscDrive.h"

// One drive or image holding a video disc, as the menu shows it.
struct ListedDisc {
  QString drive;
  QString caption;  // DiscMenuCaption
};

class DiscListing {
 public:
  // Starts listing the video discs of `drives`, which must outlive this object.
  explicit DiscListing(DiscDrives& drives);
  // Cancels the listing and waits for the drive or image being read.
  ~DiscListing();
  DiscListing(const DiscListing&) = delete;
  DiscListing& operator=(const DiscListing&) = delete;

  // Stops before the next drive or image. Safe from any thread.
  void Cancel() { m_cancel.store(true); }
  // Every drive and image was read, or the listing stopped. The end raises the waits' wake-up
  // (core/sources/FlagWait), so a wait on Done() sleeps until then.
  bool Done() const { return m_done.load(); }
  // The video discs found, in the order of the drive names; only once Done().
  std::vector<ListedDisc> Take();

 private:
  void run();

  DiscDrives& m_drives;
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_done{false};
  std::vector<ListedDisc> m_found;  // the worker's until m_done
  std::thread m_worker;
};
