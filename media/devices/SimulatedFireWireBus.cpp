/*
 * Simulates a FireWire bus for the device code. SimulatedFireWirePort implements firewire::Port
 * over a shared SimulatedFireWireBus and answers ROM directory, GUID, VCR status, command and
 * timecode requests from the units' specs and tapes. Every port call first asks transactionPasses
 * whether the port's seen generation still matches the bus's, so after a Reset each port fails one
 * call and then catches up. All bus state sits under m_lock. Transport commands set the tape's
 * mode and are logged, with the calling threads and held directories, for the tests to read back.
 */
#include "media/devices/SimulatedFireWireBus.h"

#include <libavc1394/avc1394.h>

#include <cstdlib>
#include <cstring>

#include "core/devices/CaptureDevice.h"

namespace {

// The AV/C unit directory's specifier and version, as rom1394 tells an AV/C unit by them.
constexpr quadlet_t AvcSpecId = 0x00a02d;
constexpr quadlet_t AvcSwVersion = 0x010001;

// VcrStatus and SendCommand both search this table linearly; a mode missing from it reports status
// 0, and a code missing from it makes the command fail.
struct ModeCode {
  int mode;
  uint32_t code;  // opcode and operand, as in commands and in the transport state
};
constexpr ModeCode ModeCodes[] = {
    {TapeMode::Play, AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FORWARD},
    {TapeMode::Freeze, AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FORWARD_PAUSE},
    {TapeMode::Stop, AVC1394_VCR_COMMAND_WIND | AVC1394_VCR_OPERAND_WIND_STOP},
    {TapeMode::FastForward, AVC1394_VCR_COMMAND_WIND | AVC1394_VCR_OPERAND_WIND_FAST_FORWARD},
    {TapeMode::Rewind, AVC1394_VCR_COMMAND_WIND | AVC1394_VCR_OPERAND_WIND_REWIND},
    {TapeMode::PlayFastestFwd,
     AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FASTEST_FORWARD},
    {TapeMode::PlaySlowestFwd,
     AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_SLOWEST_FORWARD},
    {TapeMode::PlayFastestRev,
     AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FASTEST_REVERSE},
    {TapeMode::PlaySlowestRev,
     AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_SLOWEST_REVERSE},
};

}  // namespace

// One handle on the bus, with the generation it last saw.
class SimulatedFireWirePort : public firewire::Port {
 public:
  explicit SimulatedFireWirePort(std::shared_ptr<SimulatedFireWireBus> bus)
      : m_bus(std::move(bus)) {
    std::lock_guard lock(m_bus->m_lock);
    // A new port starts at the bus's current generation, so its calls pass until the next Reset.
    m_seen = m_bus->m_generation;
  }

  int NodeCount() override {
    std::lock_guard lock(m_bus->m_lock);
    // The +1 is node 0, the computer's own: two units on the bus give 3 nodes.
    return int(m_bus->m_order.size()) + 1;
  }
  unsigned Generation() override {
    std::lock_guard lock(m_bus->m_lock);
    return m_seen;
  }
  int GetDirectory(int node, rom1394_directory& directory) override {
    // transactionPasses takes m_lock itself, so it must run before this lock_guard; std::mutex is
    // not recursive.
    if (!m_bus->transactionPasses(m_seen)) return -1;
    std::lock_guard lock(m_bus->m_lock);
    // The label comes first, as the ROM is read: a read that fails later has allocated it.
    const SimulatedFireWireBus::UnitSpec* unit = m_bus->unitAt(node);
    // Node 0, or a node with no unit, gets this label. The strdup'd label is counted in
    // m_directoriesHeld even when the read fails below, so callers must free the directory after a
    // failed read too.
    directory.label = strdup(unit ? unit->label.toUtf8().constData() : "Linux - ohci");
    ++m_bus->m_directoriesHeld;
    if (unit && m_bus->m_failingDirectories.count(unit->guid)) return -1;
    const bool avc = unit && unit->tape;
    directory.unit_spec_id = avc ? AvcSpecId : 0;
    directory.unit_sw_version = avc ? AvcSwVersion : 0;
    return 0;
  }
  void FreeDirectory(rom1394_directory& directory) override {
    // A directory whose label is already null is left alone, so freeing it twice lowers the count
    // only once.
    if (!directory.label) return;
    std::free(directory.label);
    directory.label = nullptr;
    std::lock_guard lock(m_bus->m_lock);
    --m_bus->m_directoriesHeld;
  }
  bool IsAvcUnit(rom1394_directory& directory) override {
    return directory.unit_spec_id == AvcSpecId && directory.unit_sw_version == AvcSwVersion;
  }
  uint64_t Guid(int node) override {
    if (!m_bus->transactionPasses(m_seen)) return 0;
    std::lock_guard lock(m_bus->m_lock);
    const SimulatedFireWireBus::UnitSpec* unit = m_bus->unitAt(node);
    return unit ? unit->guid : 0;
  }
  bool HasVcrSubunit(int node) override {
    if (!m_bus->transactionPasses(m_seen)) return false;
    std::lock_guard lock(m_bus->m_lock);
    const SimulatedFireWireBus::UnitSpec* unit = m_bus->unitAt(node);
    return unit && unit->tape;
  }
  uint32_t VcrStatus(int node) override {
    const auto tape = tapeAt(node);
    if (!tape) return 0;
    const int mode = tape->Mode();
    for (const ModeCode& each : ModeCodes)
      if (each.mode == mode)
        return AVC1394_RESPONSE_STABLE | AVC1394_SUBUNIT_TYPE_VCR | AVC1394_SUBUNIT_ID_0 | each.code;
    return 0;
  }
  bool SendCommand(int node, uint32_t command) override {
    const auto tape = tapeAt(node);
    if (!tape) return false;
    // Only the low 16 bits, opcode and operand, are matched against ModeCodes.
    const uint32_t code = command & 0xffff;
    for (const ModeCode& each : ModeCodes) {
      if (each.code != code) continue;
      // The tape's mode is set outside the bus lock; the mode is logged only if a unit is still at
      // that node.
      tape->SetMode(each.mode);
      std::lock_guard lock(m_bus->m_lock);
      if (const auto* unit = m_bus->unitAt(node)) m_bus->m_modes.push_back({unit->guid, each.mode});
      return true;
    }
    return false;
  }
  bool VcrTimecode(int node, char* text) override {
    const auto tape = tapeAt(node);
    if (!tape) return false;
    const uint32_t count = SimulatedTape::TimecodeCount(tape->Frame());
    // The text buffer must hold at least 12 bytes: four two-digit hex fields and three colons make
    // 11 characters, plus the terminator.
    std::snprintf(text, 12, "%02x:%02x:%02x:%02x", count >> 24, (count >> 16) & 0xff,
                  (count >> 8) & 0xff, count & 0xff);
    return true;
  }

 private:
  // The tape of the unit at that node for a transport transaction (whose thread is noted); null
  // when it does not pass or no deck is there.
  std::shared_ptr<SimulatedTape> tapeAt(int node) {
    if (!m_bus->transactionPasses(m_seen)) return nullptr;
    std::lock_guard lock(m_bus->m_lock);
    // Noted for TransactionThreads, so tests can see which threads ran transport transactions.
    m_bus->m_threads.insert(std::this_thread::get_id());
    const SimulatedFireWireBus::UnitSpec* unit = m_bus->unitAt(node);
    return unit ? unit->tape : nullptr;
  }

  std::shared_ptr<SimulatedFireWireBus> m_bus;
  unsigned m_seen = 0;
};

std::shared_ptr<SimulatedFireWireBus> SimulatedFireWireBus::Make(QList<UnitSpec> units) {
  std::shared_ptr<SimulatedFireWireBus> bus(new SimulatedFireWireBus);
  // The initial order is the units' list order, so every unit starts plugged in, the first at node
  // 1.
  for (const UnitSpec& unit : units) bus->m_order.push_back(unit.guid);
  bus->m_units = std::move(units);
  return bus;
}

std::unique_ptr<firewire::Port> SimulatedFireWireBus::OpenPort(int port) {
  // The bus has one port; any other number gives null.
  if (port != 0) return nullptr;
  // shared_from_this needs the bus to be owned by a shared_ptr, which the private constructor and
  // Make guarantee.
  return std::make_unique<SimulatedFireWirePort>(shared_from_this());
}

const SimulatedFireWireBus::UnitSpec* SimulatedFireWireBus::unitAt(int node) const {
  // Node 0 and nodes past the order give null, as does a GUID in the order that has no spec in
  // m_units.
  if (node < 1 || size_t(node) > m_order.size()) return nullptr;
  for (const UnitSpec& unit : m_units)
    if (unit.guid == m_order[size_t(node - 1)]) return &unit;
  return nullptr;
}

bool SimulatedFireWireBus::transactionPasses(unsigned& seen) {
  std::lock_guard lock(m_lock);
  if (seen == m_generation) return true;
  // For example, a port that saw 1 while the bus is at 2 fails this call, moves to 2, and its next
  // call passes.
  seen = m_generation;  // the reset is learned, and this call fails on it
  return false;
}

void SimulatedFireWireBus::Reset(const std::vector<uint64_t>& order) {
  std::lock_guard lock(m_lock);
  m_order = order;
  // The generation moves on even when the order is unchanged, so every Reset fails each port's
  // next call once.
  ++m_generation;
}

std::vector<uint64_t> SimulatedFireWireBus::NodeOrder() const {
  std::lock_guard lock(m_lock);
  return m_order;
}

int SimulatedFireWireBus::NodeOf(uint64_t guid) const {
  std::lock_guard lock(m_lock);
  // Node ids are 1-based, because node 0 is the computer's.
  for (size_t i = 0; i < m_order.size(); ++i)
    if (m_order[i] == guid) return int(i) + 1;
  return -1;
}

QList<std::pair<uint64_t, int>> SimulatedFireWireBus::ModesReceived() const {
  std::lock_guard lock(m_lock);
  return m_modes;
}

std::set<std::thread::id> SimulatedFireWireBus::TransactionThreads() const {
  std::lock_guard lock(m_lock);
  return m_threads;
}

int SimulatedFireWireBus::DirectoriesHeld() const {
  std::lock_guard lock(m_lock);
  return m_directoriesHeld;
}

void SimulatedFireWireBus::FailDirectoryOf(uint64_t guid) {
  std::lock_guard lock(m_lock);
  m_failingDirectories.insert(guid);
}
