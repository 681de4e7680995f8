/*
 * Finds the AV/C units on every FireWire port and turns them into capture devices. scan opens each
 * port in turn, takes its bus generation and walks its nodes. It keeps each node whose
 * configuration ROM marks it AV/C, with its GUID, label and whether it has a VCR subunit.
 * ListUnits lists those units under ids built from their GUIDs; OpenUnit scans again, matches the
 * id, opens a second handle on the unit's port and wraps it in an AvcUnit whose AvcDeck drives the
 * tape. ModeFromStatus and CountFromTimecodeText turn the deck's replies into a transport mode and
 * a BCD timecode count.
 */
#include "media/devices/FireWireDevices.h"

#include <gst/gst.h>
#include <libavc1394/avc1394.h>
#include <libavc1394/avc1394_vcr.h>

#include "media/MediaLog.h"
#include "media/devices/AvcDeck.h"
#include "media/devices/GstSourceDevice.h"

namespace firewire {
namespace {

const QString IdPrefix = QStringLiteral("firewire:");

// One AV/C node as scan found it: the node number holds only for the recorded generation, while
// the GUID stays with the unit.
struct Unit {
  int port = 0;
  int node = 0;
  unsigned generation = 0;
  uint64_t guid = 0;
  QString name;
  bool isVcr = false;
};

// Every AV/C unit on every port.
QList<Unit> scan(Bus& bus) {
  QList<Unit> units;
  const int ports = bus.PortCount();
  for (int port = 0; port < ports; ++port) {
    std::unique_ptr<Port> handle = bus.OpenPort(port);
    if (!handle) continue;
    // Taken once per port, before its nodes are walked; every unit found on that port carries this
    // value.
    const unsigned generation = handle->Generation();
    const int nodes = handle->NodeCount();
    for (int node = 0; node < nodes; ++node) {
      // Value-initialised, so a read that fails before filling the directory leaves no stray
      // values for FreeDirectory.
      rom1394_directory directory{};
      const bool read = handle->GetDirectory(node, directory) >= 0;
      if (read && handle->IsAvcUnit(directory)) {
        Unit unit;
        unit.port = port;
        unit.node = node;
        unit.generation = generation;
        unit.guid = handle->Guid(node);
        // A unit whose ROM has no label gets a generic name; the label is trimmed of surrounding
        // whitespace.
        unit.name = QString::fromUtf8(directory.label ? directory.label : "DV camcorder").trimmed();
        // This flag decides whether the unit reports the VCR device type and has a timecode
        // reader.
        unit.isVcr = handle->HasVcrSubunit(node);
        units.push_back(unit);
      } else if (!read) {
        qCInfo(lcMedia) << "FireWire node" << node << "on port" << port
                        << "gave no configuration directory";
      }
      // Also after a failed read: it may have allocated part of the directory.
      handle->FreeDirectory(directory);
    }
  }
  return units;
}

QString unitId(uint64_t guid) {
  // The GUID as 16 zero-padded lowercase hex digits after the prefix: GUID 0x80004601 gives
  // "firewire:0000000080004601".
  return IdPrefix + QStringLiteral("%1").arg(guid, 16, 16, QLatin1Char('0'));
}

// One camcorder on a bus: its transport and timecode (driven from the deck's own thread), and
// its DV stream.
class AvcUnit : public CaptureDevice, public GstSourceDevice {
 public:
  // m_unit is declared before m_deck, so it is already moved into place when the deck's
  // initialiser reads its GUID, node and generation.
  AvcUnit(Unit unit, std::unique_ptr<Port> port)
      : m_unit(std::move(unit)),
        m_deck(std::move(port), m_unit.guid, m_unit.node, m_unit.generation) {}

  QString Name() const override { return m_unit.name; }
  int DeviceType() const override { return m_unit.isVcr ? DeviceTypeVcr : 0; }
  TapeTransport* GetTransport() override { return &m_deck; }
  // A unit without a VCR subunit still hands out the deck as its transport but gives no timecode
  // reader.
  TimecodeReader* GetTimecodeReader() override { return m_unit.isVcr ? &m_deck : nullptr; }

  GstRef<GstElement> CreateSourceElement() override {
    // Empty when the dv1394src element cannot be made.
    auto source = GstRef<GstElement>::adoptFloating(gst_element_factory_make("dv1394src", nullptr));
    if (!source) return {};
    // The program drives the tape itself; the GUID, not the node, follows the unit over resets.
    g_object_set(source.get(), "use-avc", FALSE, "guid", guint64(m_unit.guid), "port", m_unit.port,
                 nullptr);
    return source;
  }

 private:
  Unit m_unit;
  AvcDeck m_deck;
};

}  // namespace

// Splits the status quadlet into opcode and first operand and maps each play or wind state the
// program has a mode for. Forward and reverse pause both give Freeze, and rewind and high-speed
// rewind both give Rewind. Any other operand under a known opcode gives 0.
int ModeFromStatus(uint32_t status) {
  const uint32_t opcode = AVC1394_MASK_OPCODE(status);
  const uint32_t operand = AVC1394_GET_OPERAND0(status);
  if (opcode == AVC1394_VCR_RESPONSE_TRANSPORT_STATE_PLAY) {
    switch (operand) {
      case AVC1394_VCR_OPERAND_PLAY_FORWARD:
      case AVC1394_VCR_OPERAND_PLAY_X1_FORWARD:
        return TapeMode::Play;
      case AVC1394_VCR_OPERAND_PLAY_FORWARD_PAUSE:
      case AVC1394_VCR_OPERAND_PLAY_REVERSE_PAUSE:
        return TapeMode::Freeze;
      case AVC1394_VCR_OPERAND_PLAY_FASTEST_FORWARD:
        return TapeMode::PlayFastestFwd;
      case AVC1394_VCR_OPERAND_PLAY_SLOWEST_FORWARD:
        return TapeMode::PlaySlowestFwd;
      case AVC1394_VCR_OPERAND_PLAY_FASTEST_REVERSE:
        return TapeMode::PlayFastestRev;
      case AVC1394_VCR_OPERAND_PLAY_SLOWEST_REVERSE:
        return TapeMode::PlaySlowestRev;
      default:
        return 0;
    }
  }
  if (opcode == AVC1394_VCR_RESPONSE_TRANSPORT_STATE_WIND) {
    switch (operand) {
      case AVC1394_VCR_OPERAND_WIND_STOP:
        return TapeMode::Stop;
      case AVC1394_VCR_OPERAND_WIND_FAST_FORWARD:
        return TapeMode::FastForward;
      case AVC1394_VCR_OPERAND_WIND_REWIND:
      case AVC1394_VCR_OPERAND_WIND_HIGH_SPEED_REWIND:
        return TapeMode::Rewind;
      default:
        return 0;
    }
  }
  // No cassette, or a state the program has no mode for (recording, loading).
  return opcode == AVC1394_VCR_RESPONSE_TRANSPORT_STATE_LOAD_MEDIUM ? TapeMode::Stop : 0;
}

// Example: " 01:23:45:12 " trims to four pairs, each read as hex so its digits stay as written;
// 0x01, 0x23, 0x45 and 0x12 shifted in give 0x01234512. "ff" fails the nibble check, and a
// one-digit pair fails the size check.
bool CountFromTimecodeText(const QString& text, uint32_t& bcdCount) {
  const QStringList pairs = text.trimmed().split(QLatin1Char(':'));
  if (pairs.size() != 4) return false;
  uint32_t count = 0;
  for (const QString& pair : pairs) {
    bool ok = false;
    const uint32_t byte = pair.toUInt(&ok, 16);
    // Each pair is two decimal digits; "ff" is the deck saying it has none.
    if (!ok || pair.size() != 2 || (byte >> 4) > 9 || (byte & 0xf) > 9) return false;
    // Hours end up in the top byte and frames in the lowest.
    count = count << 8 | byte;
  }
  // Written only on success, so a failed parse leaves the caller's count as it was.
  bcdCount = count;
  return true;
}

QList<CaptureDeviceEntry> ListUnits(Bus& bus) {
  QList<CaptureDeviceEntry> entries;
  // Every call rescans all the buses.
  for (const Unit& unit : scan(bus)) entries.push_back({unit.name, unitId(unit.guid)});
  return entries;
}

std::unique_ptr<CaptureDevice> OpenUnit(const CaptureDeviceEntry& entry, Bus& bus) {
  // An id without the FireWire prefix is refused before any bus is touched.
  if (!entry.id.startsWith(IdPrefix)) return nullptr;
  for (const Unit& unit : scan(bus)) {
    if (unitId(unit.guid) != entry.id) continue;
    // A second handle on the unit's port, apart from the one scan used and closed; the new
    // AvcUnit's deck keeps it. The first unit matching the id is the one opened.
    std::unique_ptr<Port> port = bus.OpenPort(unit.port);
    if (!port) {
      qCWarning(lcMedia) << "FireWire port" << unit.port << "cannot be opened";
      return nullptr;
    }
    return std::make_unique<AvcUnit>(unit, std::move(port));
  }
  return nullptr;
}

}  // namespace firewire
