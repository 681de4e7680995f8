// One timeline for a DVD title set whose timestamps restart: dvdauthor and most authoring tools
// keep each title's own clock, so the VOB of a title set of three titles counts 0.5 s to 2.5 s,
// then 0.5 s to 2.9 s again. The demuxer, its seeks and its duration need one clock that rises
// through the whole track. The title set's cells (from its IFO) say where each run of sectors
// starts and how long its video lasts; each cell's packs are then shifted so that it starts where
// the cell before it ends. Pure arithmetic over sectors, shared by the disc track element and its
// tests.
#pragma once

#include <cstdint>
#include <vector>

// 90 kHz ticks, the clock of MPEG program streams.
constexpr int64_t MpegTicksPerSecond = 90'000;

// One cell of a title set: its sectors, counted from the start of the title set's first VOB, and
// its video's first presentation time and length.
struct DvdCell {
  uint32_t firstSector = 0;
  uint32_t lastSector = 0;
  int64_t firstPts = 0;  // ticks
  int64_t duration = 0;  // ticks
};

// The shift, in ticks, that the packs of a run of sectors are given.
struct DvdShift {
  uint32_t firstSector = 0;
  uint32_t lastSector = 0;
  int64_t shift = 0;
  bool operator==(const DvdShift&) const = default;
};

// The shifts that make the cells one timeline: the first cell keeps its times, each next one (in
// sector order) starts where the one before ends. Cells that overlap an earlier one are left out;
// no shift is given where no cell changes anything.
std::vector<DvdShift> ContinuousTimeline(std::vector<DvdCell> cells);

// A cell's playback time as the IFO writes it: hours, minutes, seconds in BCD, and a frames byte
// whose two high bits give the rate (01: 25 fps, 11: 29.97 fps) and the rest the frames in BCD.
// In ticks; -1 when the bytes are no such time.
int64_t CellPlaybackTicks(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames);

// Adds `shift` ticks to the clock reference and to every presentation and decoding time of one
// MPEG-2 pack of `bytes` bytes (a DVD sector holds one pack). Anything that is not a well-formed
// MPEG-2 pack, or runs past `bytes`, is left as it is from there on.
void ShiftPackTimes(uint8_t* pack, uint32_t bytes, int64_t shift);

// Whether the sector starts a VOBU: a pack header, the system header, then the presentation
// control packet (private stream 2).
bool IsNavigationPack(const uint8_t* sector, uint32_t bytes);
// The presentation time the VOBU of a navigation pack starts at (its control packet's
// VOBU_S_PTM), in ticks; -1 when the sector is no navigation pack.
int64_t NavigationPackStartPts(const uint8_t* sector, uint32_t bytes);
