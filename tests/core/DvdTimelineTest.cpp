// A DVD title set whose clock restarts at each title, made one timeline: the shifts its cells
// get, the cells' playback times as the IFO writes them, and the packs' times rewritten in place.
#include <gtest/gtest.h>

#include <vector>

#include "core/devices/DvdTimeline.h"

namespace {

TEST(DvdTimelineTest, EachCellStartsWhereTheOneBeforeEnds) {
  // Each cell is a range, then its clock start and its length in 90 kHz ticks. Each shift names a
  // cell's range and the ticks added to it.
  struct Case {
    const char* what;
    std::vector<DvdCell> cells;
    std::vector<DvdShift> shifts;
  };
  // First case: cell two starts at 48,600, but cell one ends at 48,600 + 180,000 = 228,600, a
  // shift of 180,000. Cell three must start at 228,600 + 216,000 = 444,600, a shift of 396,000. In
  // the fourth case the 3,600-tick gap is accepted, so cell three follows 142,200 + 90,000 =
  // 232,200.
  const Case cases[] = {
      {"three titles each from 0.54 s (dvdauthor)",
       {{0, 292, 48600, 180000}, {293, 638, 48600, 216000}, {639, 1057, 48600, 270000}},
       {{293, 638, 180000}, {639, 1057, 396000}}},
      {"the same, listed out of order",
       {{639, 1057, 48600, 270000}, {0, 292, 48600, 180000}, {293, 638, 48600, 216000}},
       {{293, 638, 180000}, {639, 1057, 396000}}},
      {"one clock across its cells: nothing to shift",
       {{0, 99, 48600, 90000}, {100, 199, 138600, 90000}},
       {}},
      {"a clock going on across VOBs is kept, though their lengths are a frame off",
       {{0, 99, 48600, 90000}, {100, 199, 142200, 90000}, {200, 299, 0, 90000}},
       {{200, 299, 232200}}},
      {"a clock that jumps forward is brought back",
       {{0, 99, 0, 90000}, {100, 199, 500000, 90000}},
       {{100, 199, -410000}}},
      {"a cell inside another is left out",
       {{0, 99, 0, 90000}, {50, 60, 0, 9000}, {100, 199, 0, 90000}},
       {{100, 199, 90000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ContinuousTimeline(c.cells), c.shifts);
  }
}

TEST(DvdTimelineTest, CellPlaybackTimesReadAtTheirRate) {
  struct Case {
    uint8_t h, m, s, f;
    int64_t ticks;
  };
  // The frame byte's top two bits give the rate (01 for 25 fps, 11 for 30) and its low bits the
  // BCD frame count. 0x50 is 10 frames, 10 × 3,600 ticks on top of 2 s.
  const Case cases[] = {
      {0x00, 0x00, 0x02, 0x40, 180000},                   // 2 s at 25 fps
      {0x00, 0x00, 0x02, 0x50, 216000},                   // 2 s 10 frames
      {0x01, 0x02, 0x03, 0xD5, (3723 * 30 + 15) * 3003},  // 29.97 fps, counted by 30
      {0x00, 0x00, 0x0A, 0x40, -1},                       // not BCD
      {0x00, 0x00, 0x02, 0x05, -1},                       // no rate
  };
  for (const Case& c : cases) EXPECT_EQ(CellPlaybackTicks(c.h, c.m, c.s, c.f), c.ticks);
}

// A DVD pack: its header with the clock reference `scr`, a video packet with PTS 48,600 and DTS
// 45,000, and padding to the sector's end.
std::vector<uint8_t> videoPack(std::vector<uint8_t> scr) {
  // Pack header: start code, six SCR bytes filled in below, then the mux rate and a zero stuffing
  // length.
  std::vector<uint8_t> pack = {0x00, 0x00, 0x01, 0xBA, 0, 0, 0, 0, 0, 0, 0x01, 0x89, 0xC3, 0xF8};
  std::copy(scr.begin(), scr.end(), pack.begin() + 4);
  const std::vector<uint8_t> video = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x13, 0x81,
                                      0xC0, 0x0A, 0x31, 0x00, 0x03, 0x7B, 0xB1,  // PTS 48,600
                                      0x11, 0x00, 0x03, 0x5F, 0x91,              // DTS 45,000
                                      0x00, 0x00, 0x01, 0xB3, 0x16};
  pack.insert(pack.end(), video.begin(), video.end());
  // Six bytes go to the padding packet's own start code and length, so its declared length runs
  // exactly to byte 2,048.
  const size_t padding = 2048 - pack.size() - 6;
  pack.insert(pack.end(), {0x00, 0x00, 0x01, 0xBE, uint8_t(padding >> 8), uint8_t(padding)});
  pack.resize(2048, 0xFF);
  return pack;
}

TEST(DvdTimelineTest, PackTimesMoveByTheShiftAndNothingElse) {
  const std::vector<uint8_t> scr40000 = {0x44, 0x00, 0x0C, 0xE2, 0x06, 0x47};
  std::vector<uint8_t> pack = videoPack(scr40000);
  // SCR 40,000 becomes 220,000, PTS 228,600 and DTS 225,000.
  ShiftPackTimes(pack.data(), 2048, 180000);
  std::vector<uint8_t> expected = videoPack({0x44, 0x00, 0x36, 0xDB, 0x06, 0x47});  // 220,000
  const std::vector<uint8_t> times = {0x31, 0x00, 0x0D, 0xF9, 0xF1,                 // PTS 228,600
                                      0x11, 0x00, 0x0D, 0xDD, 0xD1};                // DTS 225,000
  // The PTS starts 9 bytes into the video packet, after its start code, length, flags and header
  // length.
  std::copy(times.begin(), times.end(), expected.begin() + 14 + 9);
  EXPECT_EQ(pack, expected);
  ShiftPackTimes(pack.data(), 2048, -180000);
  EXPECT_EQ(pack, videoPack(scr40000)) << "and back";

  // The 33-bit clock wraps.
  std::vector<uint8_t> late = videoPack({0x7F, 0xFF, 0xFF, 0xE0, 0xC6, 0x47});  // 2^33 - 1,000
  // (2^33 − 1,000) + 5,000 wraps to 4,000. Only the six SCR bytes are compared.
  ShiftPackTimes(late.data(), 2048, 5000);
  EXPECT_TRUE(std::equal(late.begin() + 4, late.begin() + 10,
                         std::vector<uint8_t>{0x44, 0x00, 0x04, 0x7D, 0x06, 0x47}.begin()));

  // An MPEG-1 pack (a VCD's) and a packet running past the sector are left alone.
  std::vector<uint8_t> mpeg1 = videoPack(scr40000);
  // 0x21 carries the MPEG-1 pack marker bits 0010.
  mpeg1[4] = 0x21;
  const std::vector<uint8_t> mpeg1Before = mpeg1;
  ShiftPackTimes(mpeg1.data(), 2048, 180000);
  EXPECT_EQ(mpeg1, mpeg1Before);
  std::vector<uint8_t> cut = videoPack(scr40000);
  // A 30-byte limit ends inside the DTS. Only bytes from 14 on are compared, so only the packet
  // must stay unchanged.
  ShiftPackTimes(cut.data(), 30, 180000);
  EXPECT_TRUE(std::equal(cut.begin() + 14, cut.end(), videoPack(scr40000).begin() + 14));
}

TEST(DvdTimelineTest, NavigationPacksAreKnownWithTheirStartTime) {
  // A system header (0xBB) of 18 bytes follows, then a private stream 2 packet (0xBF) whose data
  // starts with byte 0x00.
  std::vector<uint8_t> nav = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01,
                              0x01, 0x89, 0xC3, 0xF8, 0x00, 0x00, 0x01, 0xBB, 0x00, 0x12};
  nav.resize(nav.size() + 18, 0xFF);  // the system header's fields
  nav.insert(nav.end(), {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00});
  nav.insert(nav.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xBD, 0xD8});  // 48,600
  nav.resize(2048, 0x00);
  EXPECT_TRUE(IsNavigationPack(nav.data(), 2048));
  EXPECT_EQ(NavigationPackStartPts(nav.data(), 2048), 48600);
  // The start time ends at byte 61, past a 50-byte limit.
  EXPECT_EQ(NavigationPackStartPts(nav.data(), 50), -1) << "cut short";
  const std::vector<uint8_t> video = videoPack({0x44, 0x00, 0x0C, 0xE2, 0x06, 0x47});
  EXPECT_FALSE(IsNavigationPack(video.data(), 2048));
  EXPECT_EQ(NavigationPackStartPts(video.data(), 2048), -1);
}

}  // namespace
