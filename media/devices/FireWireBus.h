// The calls the camcorder code makes of the FireWire libraries, one port at a time: raw1394 for
// the buses, rom1394 for the units' configuration ROMs, avc1394 for the AV/C commands. The
// system's libraries stand behind it on a real machine; a simulated bus stands in for them in the
// tests and for the simulated camcorder.
#pragma once

#include <libavc1394/rom1394.h>

#include <cstdint>
#include <memory>

namespace firewire {

class Port {
 public:
  virtual ~Port() = default;
  virtual int NodeCount() = 0;
  // Node ids hold within one generation: a bus reset (anything plugged or unplugged) deals them
  // out again. The count moves when the port learns of a reset, which may be on a failed call.
  virtual unsigned Generation() = 0;
  // Negative when the directory cannot be read; it is to be freed whatever the result (a read
  // that fails part way leaves what it had allocated).
  virtual int GetDirectory(int node, rom1394_directory& directory) = 0;
  virtual void FreeDirectory(rom1394_directory& directory) = 0;
  virtual bool IsAvcUnit(rom1394_directory& directory) = 0;
  // 0 when the node does not answer.
  virtual uint64_t Guid(int node) = 0;
  virtual bool HasVcrSubunit(int node) = 0;
  // AV/C transactions: each waits for the unit's answer (tens of milliseconds).
  // The transport state quadlet; 0 when the unit did not answer.
  virtual uint32_t VcrStatus(int node) = 0;
  virtual bool SendCommand(int node, uint32_t command) = 0;
  // "hh:mm:ss:ff" into `text` (12 bytes); false when the unit did not answer.
  virtual bool VcrTimecode(int node, char* text) = 0;
};

class Bus {
 public:
  virtual ~Bus() = default;
  // The number of ports; 0 when the machine has no FireWire support.
  virtual int PortCount() = 0;
  // Null when the port cannot be opened.
  virtual std::unique_ptr<Port> OpenPort(int port) = 0;
};

// The machine's own buses, through libraw1394.
std::shared_ptr<Bus> SystemBus();

}  // namespace firewire
