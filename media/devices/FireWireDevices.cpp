#include "media/devices/FireWireDevices.h"

#include <gst/gst.h>
#include <libavc1394/avc1394.h>
#include <libavc1394/avc1394_vcr.h>
#include <libavc1394/rom1394.h>
#include <libraw1394/raw1394.h>

#include "media/MediaLog.h"
#include "media/devices/GstSourceDevice.h"

namespace firewire {
namespace {

const QString IdPrefix = QStringLiteral("firewire:");

struct HandleDeleter {
  void operator()(raw1394_handle* handle) const { raw1394_destroy_handle(handle); }
};
using Handle = std::unique_ptr<raw1394_handle, HandleDeleter>;

struct Unit {
  int port = 0;
  nodeid_t node = 0;
  uint64_t guid = 0;
  QString name;
  bool isVcr = false;
};

// Every AV/C unit on every port. The handle of a port serves only that port.
QList<Unit> scan() {
  QList<Unit> units;
  Handle probe(raw1394_new_handle());
  if (!probe) return units;  // no FireWire support on this machine
  const int ports = raw1394_get_port_info(probe.get(), nullptr, 0);
  for (int port = 0; port < ports; ++port) {
    Handle handle(raw1394_new_handle_on_port(port));
    if (!handle) continue;
    const int nodes = raw1394_get_nodecount(handle.get());
    for (int node = 0; node < nodes; ++node) {
      rom1394_directory directory{};
      if (rom1394_get_directory(handle.get(), nodeid_t(node), &directory) < 0) continue;
      if (rom1394_get_node_type(&directory) == ROM1394_NODE_TYPE_AVC) {
        Unit unit;
        unit.port = port;
        unit.node = nodeid_t(node);
        unit.guid = rom1394_get_guid(handle.get(), nodeid_t(node));
        unit.name = QString::fromUtf8(directory.label ? directory.label : "DV camcorder").trimmed();
        unit.isVcr =
            avc1394_check_subunit_type(handle.get(), nodeid_t(node), AVC1394_SUBUNIT_TYPE_VCR) != 0;
        units.push_back(unit);
      }
      rom1394_free_directory(&directory);
    }
  }
  return units;
}

QString unitId(uint64_t guid) {
  return IdPrefix + QStringLiteral("%1").arg(guid, 16, 16, QLatin1Char('0'));
}

constexpr quadlet_t VcrControl =
    AVC1394_CTYPE_CONTROL | AVC1394_SUBUNIT_TYPE_VCR | AVC1394_SUBUNIT_ID_0;

// One camcorder on a bus: its transport, its timecode and its DV stream.
class AvcUnit : public CaptureDevice,
                public GstSourceDevice,
                public TapeTransport,
                public TimecodeReader {
 public:
  AvcUnit(Unit unit, Handle handle) : m_unit(std::move(unit)), m_handle(std::move(handle)) {}

  QString Name() const override { return m_unit.name; }
  int DeviceType() const override { return m_unit.isVcr ? DeviceTypeVcr : 0; }
  TapeTransport* GetTransport() override { return this; }
  TimecodeReader* GetTimecodeReader() override { return m_unit.isVcr ? this : nullptr; }

  GstRef<GstElement> CreateSourceElement() override {
    auto source = GstRef<GstElement>::adoptFloating(gst_element_factory_make("dv1394src", nullptr));
    if (!source) return {};
    // The program drives the tape itself.
    g_object_set(source.get(), "use-avc", FALSE, "guid", guint64(m_unit.guid), "port", m_unit.port,
                 nullptr);
    return source;
  }

  bool GetMode(int& mode) override {
    const quadlet_t status = avc1394_vcr_status(m_handle.get(), m_unit.node);
    if (status == 0) return false;
    mode = ModeFromStatus(status);
    return true;
  }

  void SetMode(int mode) override {
    quadlet_t command = 0;
    switch (mode) {
      case TapeMode::Play:
        command = AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FORWARD;
        break;
      case TapeMode::Freeze:
        command = AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FORWARD_PAUSE;
        break;
      case TapeMode::Stop:
        command = AVC1394_VCR_COMMAND_WIND | AVC1394_VCR_OPERAND_WIND_STOP;
        break;
      case TapeMode::FastForward:
        command = AVC1394_VCR_COMMAND_WIND | AVC1394_VCR_OPERAND_WIND_FAST_FORWARD;
        break;
      case TapeMode::Rewind:
        command = AVC1394_VCR_COMMAND_WIND | AVC1394_VCR_OPERAND_WIND_REWIND;
        break;
      case TapeMode::PlayFastestFwd:
        command = AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FASTEST_FORWARD;
        break;
      case TapeMode::PlaySlowestFwd:
        command = AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_SLOWEST_FORWARD;
        break;
      case TapeMode::PlayFastestRev:
        command = AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FASTEST_REVERSE;
        break;
      case TapeMode::PlaySlowestRev:
        command = AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_SLOWEST_REVERSE;
        break;
      default:
        return;
    }
    if (avc1394_send_command(m_handle.get(), m_unit.node, VcrControl | command) < 0)
      qCWarning(lcMedia) << "the camcorder did not take transport mode" << mode;
  }

  bool GetTimecode(uint32_t& bcdCount) override {
    char text[12] = {};
    if (avc1394_vcr_get_timecode2(m_handle.get(), m_unit.node, text) < 0) return false;
    return CountFromTimecodeText(QString::fromLatin1(text), bcdCount);
  }

 private:
  Unit m_unit;
  Handle m_handle;
};

}  // namespace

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

bool CountFromTimecodeText(const QString& text, uint32_t& bcdCount) {
  const QStringList pairs = text.trimmed().split(QLatin1Char(':'));
  if (pairs.size() != 4) return false;
  uint32_t count = 0;
  for (const QString& pair : pairs) {
    bool ok = false;
    const uint32_t byte = pair.toUInt(&ok, 16);
    // Each pair is two decimal digits; "ff" is the deck saying it has none.
    if (!ok || pair.size() != 2 || (byte >> 4) > 9 || (byte & 0xf) > 9) return false;
    count = count << 8 | byte;
  }
  bcdCount = count;
  return true;
}

QList<CaptureDeviceEntry> ListUnits() {
  QList<CaptureDeviceEntry> entries;
  for (const Unit& unit : scan()) entries.push_back({unit.name, unitId(unit.guid)});
  return entries;
}

std::unique_ptr<CaptureDevice> OpenUnit(const CaptureDeviceEntry& entry) {
  if (!entry.id.startsWith(IdPrefix)) return nullptr;
  for (const Unit& unit : scan()) {
    if (unitId(unit.guid) != entry.id) continue;
    Handle handle(raw1394_new_handle_on_port(unit.port));
    if (!handle) {
      qCWarning(lcMedia) << "FireWire port" << unit.port << "cannot be opened";
      return nullptr;
    }
    return std::make_unique<AvcUnit>(unit, std::move(handle));
  }
  return nullptr;
}

}  // namespace firewire
