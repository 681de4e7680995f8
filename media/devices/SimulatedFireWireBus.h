// A FireWire bus as the libraries show one: the computer's own node and the AV/C units plugged
// in, each at a node id dealt out again by every bus reset; the units' configuration ROMs; the
// VCR subunits answering AV/C transport commands and status and timecode requests from a
// simulated tape. As libraw1394 does, a port learns of a reset only when a call meets it: that
// call fails, and the port's generation moves on. The simulated camcorder drives its tape
// through it, and the tests drive the device code against it.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "media/devices/FireWireBus.h"
#include "media/devices/SimulatedTape.h"

class SimulatedFireWireBus : public firewire::Bus,
                             public std::enable_shared_from_this<SimulatedFireWireBus> {
 public:
  struct UnitSpec {
    uint64_t guid = 0;
    QString label;
    std::shared_ptr<SimulatedTape> tape;  // null: a unit that is no AV/C device (a disk)
  };
  // One port; node 0 is the computer's own.
  static std::shared_ptr<SimulatedFireWireBus> Make(QList<UnitSpec> units);

  int PortCount() override { return 1; }
  std::unique_ptr<firewire::Port> OpenPort(int port) override;

  // A bus reset: the units are dealt node ids in this order of their GUIDs (the computer keeps
  // node 0); those left out are unplugged.
  void Reset(const std::vector<uint64_t>& order);
  std::vector<uint64_t> NodeOrder() const;
  int NodeOf(uint64_t guid) const;  // -1 when not on the bus

  // What the tests look at: the modes each unit was told, the threads the transport's AV/C
  // transactions (status, command, timecode) ran on, the directories not freed, and a unit
  // whose directory cannot be read.
  QList<std::pair<uint64_t, int>> ModesReceived() const;
  std::set<std::thread::id> TransactionThreads() const;
  int DirectoriesHeld() const;
  void FailDirectoryOf(uint64_t guid);

 private:
  friend class SimulatedFireWirePort;
  SimulatedFireWireBus() = default;
  const UnitSpec* unitAt(int node) const;  // under m_lock
  // Whether a transaction from a port that saw `seen` reaches the bus; moves `seen` on if not.
  bool transactionPasses(unsigned& seen);

  mutable std::mutex m_lock;
  QList<UnitSpec> m_units;
  std::vector<uint64_t> m_order;  // node n + 1 holds m_order[n]
  unsigned m_generation = 0;
  QList<std::pair<uint64_t, int>> m_modes;
  std::set<std::thread::id> m_threads;
  int m_directoriesHeld = 0;
  std::set<uint64_t> m_failingDirectories;
};
