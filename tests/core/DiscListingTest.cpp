// The disc menu's list made off the window's thread: video discs in the order of the drives,
// every other drive or image left out without stopping the others, and a cancel that stops
// before the next one.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "core/devices/DiscListing.h"
#include "core/sources/FlagWait.h"
#include "tests/support/FakeDisc.h"

namespace {

// Drives answering from a table; "throws" throws, "blocks" waits until released.
class TableDrives : public DiscDrives {
 public:
  // The drives the listing reads, in this order.
  QStringList names;
  std::function<std::unique_ptr<DiscVolume>(const QString&)> open;
  // Atomic because Open runs on the listing's thread while the test reads the count.
  std::atomic<int> opened{0};
  QStringList DriveNames() override { return names; }
  std::unique_ptr<DiscVolume> Open(const QString& name) override {
    ++opened;
    return open(name);
  }
};

TEST(DiscListingTest, VideoDiscsListedInOrderAndTheOthersLeftOut) {
  TableDrives drives;
  drives.names = {"/dev/sr0", "/dev/sr1", "a.cue", "b.iso", "c.iso", "d.cue"};
  // Covers each way a drive can drop out: no disc, a thrown runtime_error, a data disc and a
  // bad_alloc. None of these may stop the drives after it.
  drives.open = [](const QString& name) -> std::unique_ptr<DiscVolume> {
    if (name == "/dev/sr0") return nullptr;  // no disc
    if (name == "/dev/sr1") throw std::runtime_error("drive gone");
    if (name == "a.cue")
      return std::make_unique<FakeDisc>(FakeDisc(name, "VCD").with("MPEGAV", {"AVSEQ01.DAT"}));
    if (name == "b.iso")
      return std::make_unique<FakeDisc>(FakeDisc(name, "DATA").with("DOCS", {"A.TXT"}));
    if (name == "c.iso") throw std::bad_alloc();
    return std::make_unique<FakeDisc>(FakeDisc(name, "").with("VIDEO_TS", {"VTS_01_1.VOB"}));
  };
  DiscListing listing(drives);
  ASSERT_TRUE(WaitUntil([&] { return listing.Done(); }, 10000));
  const std::vector<ListedDisc> found = listing.Take();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].drive, "a.cue");
  EXPECT_EQ(found[0].caption, "a.cue   VCD   (S)VCD");
  EXPECT_EQ(found[1].caption, "d.cue      DVD");
  // All six were opened, so neither exception ended the listing early.
  EXPECT_EQ(drives.opened, 6);
}

TEST(DiscListingTest, CancelStopsBeforeTheNextImage) {
  TableDrives drives;
  drives.names = {"slow.cue", "b.cue", "c.cue"};
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false, released = false;
  // Every Open blocks until released is set. It signals entered first so the test knows a drive is
  // being read.
  drives.open = [&](const QString&) -> std::unique_ptr<DiscVolume> {
    std::unique_lock guard(lock);
    entered = true;
    changed.notify_all();
    changed.wait(guard, [&] { return released; });
    return std::make_unique<FakeDisc>(FakeDisc().with("MPEG2", {"AVSEQ01.MPG"}));
  };
  {
    DiscListing listing(drives);
    {
      std::unique_lock guard(lock);
      // Cancel must land while the first Open is still blocked, to test stopping between drives.
      changed.wait(guard, [&] { return entered; });
    }
    listing.Cancel();
    {
      std::lock_guard guard(lock);
      // Set under the lock so the waiting Open cannot miss it between checking and sleeping.
      released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(WaitUntil([&] { return listing.Done(); }, 10000));
    EXPECT_EQ(listing.Take().size(), 1u) << "the image being read when cancelled is kept";
  }
  // b.cue and c.cue were never opened after the cancel.
  EXPECT_EQ(drives.opened, 1);
}

}  // namespace
