// The camcorder code against a FireWire bus that behaves as the libraries do: units found by
// their configuration ROMs, node ids dealt out again by every bus reset, and AV/C transactions
// that each wait for the unit.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "media/devices/AvcDeck.h"
#include "media/devices/FireWireDevices.h"
#include "media/devices/SimulatedFireWireBus.h"

namespace {

constexpr uint64_t CamcorderA = 0x0080880000000a0aULL;
constexpr uint64_t CamcorderB = 0x0080880000000b0bULL;
constexpr uint64_t Disk = 0x0030e00000000d0dULL;

class FireWireDeckTest : public ::testing::Test {
 protected:
  // The tapes never move by themselves: their clock stands.
  std::shared_ptr<SimulatedTape> tapeA = std::make_shared<SimulatedTape>(
      SimulatedTape::SixtyMinutes, [] { return int64_t(0); });
  std::shared_ptr<SimulatedTape> tapeB = std::make_shared<SimulatedTape>(
      SimulatedTape::SixtyMinutes, [] { return int64_t(0); });
  std::shared_ptr<SimulatedFireWireBus> bus = SimulatedFireWireBus::Make(
      {{CamcorderA, "Camcorder A", tapeA}, {CamcorderB, "Camcorder B", tapeB}, {Disk, "Disk", {}}});

  std::unique_ptr<CaptureDevice> open(const QString& name) {
    for (const CaptureDeviceEntry& entry : firewire::ListUnits(*bus))
      if (entry.name == name) return firewire::OpenUnit(entry, *bus);
    ADD_FAILURE() << "no unit " << name.toStdString();
    return nullptr;
  }

  static firewire::AvcDeck& deckOf(CaptureDevice& device) {
    return dynamic_cast<firewire::AvcDeck&>(*device.GetTransport());
  }
};

TEST_F(FireWireDeckTest, ScanListsTheAvcUnitsAndFreesEveryDirectoryReadOrNot) {
  bus->FailDirectoryOf(CamcorderB);
  QStringList names;
  for (const CaptureDeviceEntry& entry : firewire::ListUnits(*bus)) names << entry.name;
  EXPECT_EQ(names, QStringList({"Camcorder A"}));  // the disk is no AV/C unit; B cannot be read
  EXPECT_EQ(bus->DirectoriesHeld(), 0);
}

TEST_F(FireWireDeckTest, CommandsFollowTheUnitByItsGuidAcrossBusResets) {
  auto device = open("Camcorder A");
  ASSERT_NE(device, nullptr);
  TapeTransport& transport = *device->GetTransport();
  firewire::AvcDeck& deck = deckOf(*device);

  transport.SetMode(TapeMode::Play);
  ASSERT_TRUE(deck.Settle(std::chrono::seconds(5)));
  EXPECT_EQ(tapeA->Mode(), TapeMode::Play);

  // Something plugged in ahead of it: A's old node id is now B's.
  const int before = bus->NodeOf(CamcorderA);
  bus->Reset({Disk, CamcorderB, CamcorderA});
  ASSERT_NE(bus->NodeOf(CamcorderA), before);
  transport.SetMode(TapeMode::Freeze);
  ASSERT_TRUE(deck.Settle(std::chrono::seconds(5)));
  EXPECT_EQ(tapeA->Mode(), TapeMode::Freeze);
  EXPECT_EQ(tapeB->Mode(), TapeMode::Stop);
  int mode = 0;
  ASSERT_TRUE(transport.GetMode(mode));
  EXPECT_EQ(mode, TapeMode::Freeze);

  // Unplugged, the deck stops answering; plugged back in at yet another node, it answers again.
  bus->Reset({CamcorderB});
  ASSERT_TRUE(deck.Settle(std::chrono::seconds(5)));
  EXPECT_FALSE(transport.GetMode(mode));
  bus->Reset({CamcorderB, Disk, CamcorderA});
  transport.SetMode(TapeMode::Stop);
  ASSERT_TRUE(deck.Settle(std::chrono::seconds(5)));
  ASSERT_TRUE(transport.GetMode(mode));
  EXPECT_EQ(mode, TapeMode::Stop);

  for (const auto& [guid, told] : bus->ModesReceived()) EXPECT_EQ(guid, CamcorderA) << told;
  EXPECT_EQ(bus->ModesReceived().size(), 3);
}

TEST_F(FireWireDeckTest, TransactionsRunOffTheCallersThreadWhichReadsTheLastState) {
  auto device = open("Camcorder A");
  ASSERT_NE(device, nullptr);
  firewire::AvcDeck& deck = deckOf(*device);
  tapeA->Place(25 * 61 + 7);  // 0:01:01:07
  ASSERT_TRUE(deck.Settle(std::chrono::seconds(5)));

  // What the window's refresh does every 25 ms.
  for (int tick = 0; tick < 20; ++tick) {
    int mode = 0;
    uint32_t count = 0;
    ASSERT_TRUE(device->GetTransport()->GetMode(mode));
    ASSERT_TRUE(device->GetTimecodeReader()->GetTimecode(count));
    EXPECT_EQ(mode, TapeMode::Stop);
    EXPECT_EQ(count, 0x00010107u);
    device->GetTransport()->SetMode(TapeMode::Stop);
  }
  ASSERT_TRUE(deck.Settle(std::chrono::seconds(5)));
  const std::set<std::thread::id> threads = bus->TransactionThreads();
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(threads.size(), 1u);  // one worker: the scan reads ROMs, not the deck
}

}  // namespace
