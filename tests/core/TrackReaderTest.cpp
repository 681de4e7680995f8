// A track's bytes read from its sectors a chunk at a time, as the disc track element delivers
// them to the demuxer: the right bytes at any offset and length, clipped at the track's end, the
// failing sector named, and never a sector outside the track asked for.
#include <gtest/gtest.h>

#include <vector>

#include "core/devices/TrackReader.h"

namespace {

// Every byte tells its sector and its place in it.
uint8_t byteOf(uint32_t lsn, uint32_t index) { return uint8_t(lsn * 7 + index); }

struct Disc {
  uint32_t sectorBytes;
  uint32_t unreadable = UINT32_MAX;  // this sector does not read
  uint32_t lowest = UINT32_MAX, highest = 0;
  TrackReader::SectorReader reader() {
    return [this](uint32_t lsn, uint32_t count, uint8_t* destination) {
      lowest = std::min(lowest, lsn);
      highest = std::max(highest, lsn + count - 1);
      for (uint32_t s = 0; s < count; ++s) {
        if (lsn + s == unreadable) return false;
        for (uint32_t i = 0; i < sectorBytes; ++i)
          destination[size_t(s) * sectorBytes + i] = byteOf(lsn + s, i);
      }
      return true;
    };
  }
};

TEST(TrackReaderTest, BytesAtAnyOffsetComeFromTheirSectors) {
  struct Case {
    const char* what;
    uint32_t first, sectors, sectorBytes;
    uint64_t offset, length, expected;
  };
  const Case cases[] = {
      {"inside one sector", 100, 80, 2324, 10, 100, 100},
      {"across a chunk's end", 100, 80, 2324, 31 * 2324 + 5, 4 * 2324, 4 * 2324},
      {"over several chunks", 7, 200, 2048, 1, 100 * 2048, 100 * 2048},
      {"clipped at the track's end", 0, 40, 2048, 39 * 2048 + 48, 65536, 2000},
      {"from the track's end: nothing", 0, 40, 2048, 40 * 2048, 10, 0},
      {"far past it: nothing", 0, 40, 2048, UINT64_MAX - 5, 10, 0},
      {"an empty track", 50, 0, 2048, 0, 10, 0},
      {"a track wrapping the sector numbers is cut", UINT32_MAX - 3, 100, 2048, 0, 65536, 3 * 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disc disc{c.sectorBytes};
    TrackReader track(c.first, c.sectors, c.sectorBytes, disc.reader());
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(c.length, 1 << 20)), 0xEE);
    const TrackReader::Result read = track.Read(c.offset, buffer.size(), buffer.data());
    EXPECT_TRUE(read.readable);
    ASSERT_EQ(read.bytes, c.expected);
    for (uint64_t i = 0; i < read.bytes; ++i) {
      const uint64_t at = c.offset + i;
      ASSERT_EQ(buffer[i],
                byteOf(c.first + uint32_t(at / c.sectorBytes), uint32_t(at % c.sectorBytes)))
          << "byte " << i;
    }
    if (read.bytes < buffer.size()) {
      EXPECT_EQ(buffer[read.bytes], 0xEE) << "nothing written after";
    }
    if (disc.highest > 0) {
      EXPECT_GE(disc.lowest, c.first);
      EXPECT_LT(uint64_t(disc.highest), uint64_t(c.first) + c.sectors) << "outside the track";
    }
  }
}

TEST(TrackReaderTest, UnreadableSectorIsNamedAndNotHeldAsRead) {
  Disc disc{2048};
  disc.unreadable = 1000 + 40;
  TrackReader track(1000, 100, 2048, disc.reader());
  std::vector<uint8_t> buffer(100 * 2048);
  TrackReader::Result read = track.Read(0, buffer.size(), buffer.data());
  EXPECT_FALSE(read.readable);
  EXPECT_EQ(read.failedSector, 32u) << "the chunk holding sector 40 starts at 32";
  EXPECT_EQ(read.bytes, 32u * 2048);
  read = track.Read(33 * 2048, 10, buffer.data());
  EXPECT_FALSE(read.readable) << "a failed chunk is asked for again, not taken from memory";
  disc.unreadable = UINT32_MAX;
  read = track.Read(33 * 2048, 10, buffer.data());
  EXPECT_TRUE(read.readable);
  EXPECT_EQ(buffer[0], byteOf(1033, 0));
}

}  // namespace
