#include "core/devices/DvdTimeline.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int64_t ClockWrap = int64_t(1) << 33;  // presentation times count in 33 bits
constexpr int64_t ContinuingWithinTicks = MpegTicksPerSecond / 10;

int64_t wrapped(int64_t ticks) { return ((ticks % ClockWrap) + ClockWrap) % ClockWrap; }

int bcd(uint8_t value) {
  const int high = value >> 4;
  const int low = value & 0x0F;
  return high > 9 || low > 9 ? -1 : high * 10 + low;
}

bool startCode(const uint8_t* at) { return at[0] == 0 && at[1] == 0 && at[2] == 1; }

// The MPEG-2 pack header's length (14 bytes and its stuffing); 0 when `pack` has none.
uint32_t packHeaderBytes(const uint8_t* pack, uint32_t bytes) {
  if (bytes < 14 || !startCode(pack) || pack[3] != 0xBA || (pack[4] & 0xC0) != 0x40) return 0;
  const uint32_t length = 14 + (pack[13] & 0x07);
  return length <= bytes ? length : 0;
}

// The system clock reference's 33-bit base, in the pack header's bytes 4 to 8.
int64_t readScr(const uint8_t* p) {
  return (int64_t(p[4] & 0x38) << 27) | (int64_t(p[4] & 0x03) << 28) | (int64_t(p[5]) << 20) |
         (int64_t(p[6] & 0xF8) << 12) | (int64_t(p[6] & 0x03) << 13) | (int64_t(p[7]) << 5) |
         (int64_t(p[8]) >> 3);
}

void writeScr(uint8_t* p, int64_t scr) {
  p[4] = uint8_t((p[4] & 0xC4) | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03));
  p[5] = uint8_t(scr >> 20);
  p[6] = uint8_t((p[6] & 0x04) | ((scr >> 12) & 0xF8) | ((scr >> 13) & 0x03));
  p[7] = uint8_t(scr >> 5);
  p[8] = uint8_t((p[8] & 0x07) | ((scr << 3) & 0xF8));
}

// A presentation or decoding time: 5 bytes, a 4-bit prefix and three marker bits around it.
int64_t readTime(const uint8_t* p) {
  return (int64_t(p[0] & 0x0E) << 29) | (int64_t(p[1]) << 22) | (int64_t(p[2] & 0xFE) << 14) |
         (int64_t(p[3]) << 7) | (int64_t(p[4]) >> 1);
}

void writeTime(uint8_t* p, int64_t time) {
  p[0] = uint8_t((p[0] & 0xF1) | ((time >> 29) & 0x0E));
  p[1] = uint8_t(time >> 22);
  p[2] = uint8_t((p[2] & 0x01) | ((time >> 14) & 0xFE));
  p[3] = uint8_t(time >> 7);
  p[4] = uint8_t((p[4] & 0x01) | ((time << 1) & 0xFE));
}

bool carriesTimes(uint8_t streamId) {
  return streamId == 0xBD || (streamId >= 0xC0 && streamId <= 0xEF);  // private 1, audio, video
}

}  // namespace

std::vector<DvdShift> ContinuousTimeline(std::vector<DvdCell> cells) {
  std::sort(cells.begin(), cells.end(),
            [](const DvdCell& a, const DvdCell& b) { return a.firstSector < b.firstSector; });
  std::vector<DvdShift> shifts;
  bool started = false;
  uint32_t coveredTo = 0;  // the sector after the last cell taken
  int64_t nextStart = 0;   // where the next cell's video starts on the one timeline
  int64_t lastShift = 0;
  for (const DvdCell& cell : cells) {
    if (cell.lastSector < cell.firstSector || cell.duration < 0 || cell.firstPts < 0) continue;
    if (started && cell.firstSector < coveredTo) continue;
    // A clock that goes on from the cell before (within what the cells' lengths, counted in
    // frames, can be off by) is kept as it is: only a restart or a jump is shifted.
    int64_t shift = started ? nextStart - cell.firstPts : 0;
    if (started && std::abs(cell.firstPts + lastShift - nextStart) <= ContinuingWithinTicks)
      shift = lastShift;
    if (shift != 0) shifts.push_back({cell.firstSector, cell.lastSector, shift});
    nextStart = cell.firstPts + shift + cell.duration;
    lastShift = shift;
    coveredTo = cell.lastSector + 1;
    started = true;
  }
  return shifts;
}

int64_t CellPlaybackTicks(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames) {
  const int h = bcd(hours);
  const int m = bcd(minutes);
  const int s = bcd(seconds);
  const int f = bcd(frames & 0x3F);
  if (h < 0 || m < 0 || s < 0 || f < 0) return -1;
  const int64_t wholeSeconds = int64_t(h) * 3600 + m * 60 + s;
  switch (frames >> 6) {
    case 1:  // 25 fps
      return (wholeSeconds * 25 + f) * (MpegTicksPerSecond / 25);
    case 3:  // 29.97 fps, counted as 30 frames a second
      return (wholeSeconds * 30 + f) * 3003;
    default:
      return -1;
  }
}

void ShiftPackTimes(uint8_t* pack, uint32_t bytes, int64_t shift) {
  uint32_t at = packHeaderBytes(pack, bytes);
  if (at == 0 || shift == 0) return;
  writeScr(pack, wrapped(readScr(pack) + shift));
  while (at + 6 <= bytes && startCode(pack + at)) {
    const uint8_t streamId = pack[at + 3];
    const uint32_t length = (uint32_t(pack[at + 4]) << 8) | pack[at + 5];
    const uint32_t end = at + 6 + length;
    if (streamId < 0xBB || end > bytes) return;
    // An MPEG-2 PES header: '10' marker bits, then the flags saying which times follow.
    if (carriesTimes(streamId) && length >= 3 && (pack[at + 6] & 0xC0) == 0x80) {
      const uint8_t timeFlags = pack[at + 7] >> 6;
      const uint32_t headerEnd = at + 9 + pack[at + 8];
      if (timeFlags >= 2 && at + 14 <= headerEnd && headerEnd <= end)
        writeTime(pack + at + 9, wrapped(readTime(pack + at + 9) + shift));
      if (timeFlags == 3 && at + 19 <= headerEnd && headerEnd <= end)
        writeTime(pack + at + 14, wrapped(readTime(pack + at + 14) + shift));
    }
    at = end;
  }
}

namespace {

// Where the presentation control information of a navigation pack starts (after its packet
// header and substream number); 0 when the sector is no navigation pack.
uint32_t controlInformationAt(const uint8_t* sector, uint32_t bytes) {
  const uint32_t at = packHeaderBytes(sector, bytes);
  if (at == 0 || at + 6 > bytes || !startCode(sector + at) || sector[at + 3] != 0xBB) return 0;
  const uint32_t next = at + 6 + ((uint32_t(sector[at + 4]) << 8) | sector[at + 5]);
  if (next + 7 > bytes || !startCode(sector + next) || sector[next + 3] != 0xBF) return 0;
  return next + 7;
}

}  // namespace

bool IsNavigationPack(const uint8_t* sector, uint32_t bytes) {
  return controlInformationAt(sector, bytes) != 0;
}

int64_t NavigationPackStartPts(const uint8_t* sector, uint32_t bytes) {
  // The control information's general part: the pack's sector, VOBU category, user operations,
  // then the VOBU's start time, big-endian.
  constexpr uint32_t StartPtsAt = 12;
  const uint32_t at = controlInformationAt(sector, bytes);
  if (at == 0 || at + StartPtsAt + 4 > bytes) return -1;
  const uint8_t* p = sector + at + StartPtsAt;
  return (int64_t(p[0]) << 24) | (int64_t(p[1]) << 16) | (int64_t(p[2]) << 8) | int64_t(p[3]);
}
