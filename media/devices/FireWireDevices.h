// FireWire DV camcorders: the AV/C units on the buses (librom1394), a VCR subunit making a tape
// deck; video through dv1394src with the unit's GUID, the tape driven and read through
// libavc1394.
#pragma once

#include <QList>
#include <cstdint>
#include <memory>

#include "core/devices/CaptureDevice.h"
#include "media/devices/FireWireBus.h"

namespace firewire {

// The AV/C units found, named by their model and identified by their GUID. Nothing when the
// machine has no FireWire bus (or its device files cannot be opened).
QList<CaptureDeviceEntry> ListUnits(Bus& bus);
// The unit of that GUID (entry.id as ListUnits gives it); null when it is not on a bus now.
std::unique_ptr<CaptureDevice> OpenUnit(const CaptureDeviceEntry& entry, Bus& bus);

// The deck's transport state (the status quadlet's opcode and first operand) as a transport
// mode; 0 for a state no mode stands for.
int ModeFromStatus(uint32_t status);
// The deck's timecode text ("hh:mm:ss:ff", whose digit pairs are the binary-coded decimal bytes)
// as the count the capture source reads. False for "ff:ff:ff:ff" (no timecode on the tape there)
// and anything else that is not a timecode.
bool CountFromTimecodeText(const QString& text, uint32_t& bcdCount);

}  // namespace firewire
