/*
 * Puts the system's libraw1394, librom1394 and libavc1394 behind the Bus and Port interfaces.
 * SystemFireWireBus opens a fresh raw1394 handle for each request: a short-lived one to count
 * ports, and a port-bound one that it hands to a SystemPort. That SystemPort then owns the handle
 * and passes it, with the node number cast to nodeid_t, to every library call. HandleDeleter
 * destroys the handle when the port object goes.
 */
#include "media/devices/FireWireBus.h"

#include <libavc1394/avc1394.h>
#include <libavc1394/avc1394_vcr.h>
#include <libraw1394/raw1394.h>

#include <cerrno>
#include <cstring>

#include "media/MediaLog.h"

namespace firewire {
namespace {

// Lets unique_ptr release a raw1394 handle with the library's own destroy call, so every return
// path frees it.
struct HandleDeleter {
  void operator()(raw1394_handle* handle) const { raw1394_destroy_handle(handle); }
};
using Handle = std::unique_ptr<raw1394_handle, HandleDeleter>;

class SystemPort : public Port {
 public:
  explicit SystemPort(Handle handle) : m_handle(std::move(handle)) {}

  int NodeCount() override { return raw1394_get_nodecount(m_handle.get()); }
  unsigned Generation() override { return raw1394_get_generation(m_handle.get()); }
  int GetDirectory(int node, rom1394_directory& directory) override {
    return rom1394_get_directory(m_handle.get(), nodeid_t(node), &directory);
  }
  void FreeDirectory(rom1394_directory& directory) override {
    rom1394_free_directory(&directory);
  }
  bool IsAvcUnit(rom1394_directory& directory) override {
    return rom1394_get_node_type(&directory) == ROM1394_NODE_TYPE_AVC;
  }
  uint64_t Guid(int node) override { return rom1394_get_guid(m_handle.get(), nodeid_t(node)); }
  bool HasVcrSubunit(int node) override {
    // Any nonzero result of the subunit check is taken as the node having a VCR subunit.
    return avc1394_check_subunit_type(m_handle.get(), nodeid_t(node), AVC1394_SUBUNIT_TYPE_VCR) !=
           0;
  }
  uint32_t VcrStatus(int node) override {
    return avc1394_vcr_status(m_handle.get(), nodeid_t(node));
  }
  bool SendCommand(int node, uint32_t command) override {
    // A negative library result is a failed transaction; zero or more counts as sent.
    return avc1394_send_command(m_handle.get(), nodeid_t(node), command) >= 0;
  }
  bool VcrTimecode(int node, char* text) override {
    return avc1394_vcr_get_timecode2(m_handle.get(), nodeid_t(node), text) >= 0;
  }

 private:
  Handle m_handle;
};

class SystemFireWireBus : public Bus {
 public:
  int PortCount() override {
    // A handle not yet bound to a port is enough to ask for the port count; it is destroyed on
    // return.
    Handle probe(raw1394_new_handle());
    if (!probe) return 0;  // no FireWire support on this machine
    // No buffer and zero entries asks only for the number of ports.
    const int ports = raw1394_get_port_info(probe.get(), nullptr, 0);
    if (ports < 0) qCInfo(lcMedia) << "the FireWire ports cannot be listed:" << std::strerror(errno);
    // A negative count, already logged, becomes 0, so callers loop over no ports.
    return std::max(ports, 0);
  }
  std::unique_ptr<Port> OpenPort(int port) override {
    // Each opening gets its own handle bound to that port; the returned port owns it from then on.
    Handle handle(raw1394_new_handle_on_port(port));
    if (!handle) {
      qCInfo(lcMedia) << "FireWire port" << port << "cannot be opened:" << std::strerror(errno);
      return nullptr;
    }
    return std::make_unique<SystemPort>(std::move(handle));
  }
};

}  // namespace

// A new bus object each call; it keeps no state, since each method opens its own handles.
std::shared_ptr<Bus> SystemBus() { return std::make_shared<SystemFireWireBus>(); }

}  // namespace firewire
