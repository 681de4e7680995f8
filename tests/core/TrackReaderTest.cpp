// A track's bytes read from its sectors a chunk at a time, as the disc track element delivers
// them to the demuxer: the right bytes at any offset and length, clipped at the track's end, the
// failing sector named, and never a sector outside the track asked for.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/devices/TrackReader.h"

namespace {

// Every byte tells its sector and its place in it.
uint8_t byteOf(uint32_t lsn, uint32_t index) { return uint8_t(lsn * 7 + index); }

// Simulated disc: its reader fills sectors with byteOf and records which sectors were asked for.
// The lambda captures this, so the Disc must outlive the reader it hands out.
struct Disc {
  explicit Disc(uint32_t bytes) : sectorBytes(bytes) {}
  uint32_t sectorBytes;
  uint32_t unreadable = UINT32_MAX;  // these sectors do not read
  uint32_t unreadableCount = 1;
  uint32_t lowest = UINT32_MAX, highest = 0;
  std::map<uint32_t, int> tries;  // single-sector reads asked, by sector
  TrackReader::SectorReader reader() {
    return [this](uint32_t lsn, uint32_t count, uint8_t* destination) {
      lowest = std::min(lowest, lsn);
      // Keeps the range that was asked for; when nothing is asked, highest stays 0 and lowest
      // stays UINT32_MAX.
      highest = std::max(highest, lsn + count - 1);
      if (count == 1) ++tries[lsn];
      for (uint32_t s = 0; s < count; ++s) {
        // Compared as an offset from the run's start, so a count of UINT32_MAX cannot overflow;
        // earlier sectors of the call are already filled when it returns false.
        if (lsn + s >= unreadable && lsn + s - unreadable < unreadableCount) return false;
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
  // Clipping: a 40-sector track holds 81,920 bytes, and from 39 * 2048 + 48 only 2048 - 48 = 2000
  // remain. The wrapping track has only three sector numbers below UINT32_MAX, so it gives three
  // sectors' bytes.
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
    // Capped at 1 MiB and prefilled with 0xEE, so a byte written past the reported count shows up.
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(c.length, 1 << 20)), 0xEE);
    const TrackReader::Result read = track.Read(c.offset, buffer.size(), buffer.data());
    EXPECT_TRUE(read.readable);
    ASSERT_EQ(read.bytes, c.expected);
    for (uint64_t i = 0; i < read.bytes; ++i) {
      const uint64_t at = c.offset + i;
      // Each byte is checked by its absolute offset: offset 31 * 2324 + 5 is sector first + 31,
      // index 5.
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

TEST(TrackReaderTest, TrackWhoseStartDoesNotReadFailsAndIsAskedAgain) {
  Disc disc{2048};
  // The fifth sector after the track's start does not read, so the read reports failedSector 0 and
  // no bytes rather than a short read.
  disc.unreadable = 1000 + 5;
  TrackReader track(1000, 100, 2048, disc.reader());
  std::vector<uint8_t> buffer(100 * 2048);
  TrackReader::Result read = track.Read(0, buffer.size(), buffer.data());
  EXPECT_FALSE(read.readable) << "an image cut short, an encrypted DVD: nothing to play";
  EXPECT_EQ(read.failedSector, 0u);
  EXPECT_EQ(read.bytes, 0u);
  // Made readable again: a success shows the failure was not remembered.
  disc.unreadable = UINT32_MAX;
  read = track.Read(3 * 2048, 10, buffer.data());
  EXPECT_TRUE(read.readable) << "a failed chunk is asked for again, not taken from memory";
  EXPECT_EQ(buffer[0], byteOf(1003, 0));
}

TEST(TrackReaderTest, UnreadableSectorsAfterTheStartAreTriedAgainThenSkippedAsZeros) {
  Disc disc{2324};
  // Sectors 40 to 42 of the track fail, yet every byte must be delivered, with those sectors as
  // zeros.
  disc.unreadable = 1000 + 40;
  disc.unreadableCount = 3;
  TrackReader track(1000, 100, 2324, disc.reader());
  std::vector<uint8_t> buffer(100 * 2324, 0xEE);
  const TrackReader::Result read = track.Read(0, buffer.size(), buffer.data());
  ASSERT_TRUE(read.readable);
  EXPECT_EQ(read.bytes, buffer.size()) << "the rest of the track plays";
  for (uint32_t sector = 38; sector < 45; ++sector) {
    const bool bad = sector >= 40 && sector < 43;
    SCOPED_TRACE(sector);
    EXPECT_EQ(buffer[size_t(sector) * 2324 + 7], bad ? 0 : byteOf(1000 + sector, 7));
  }
  EXPECT_EQ(disc.tries[1040], int(TrackReader::ReadAttempts));
  EXPECT_EQ(disc.tries[1041], 1) << "inside a bad run, once";
  EXPECT_EQ(disc.tries[1043], 1);
  // Cleared so that the next expectations count only the following read; operator[] gives 0 for a
  // sector never asked for.
  disc.tries.clear();
  track.Read(40 * 2324, 10, buffer.data());
  EXPECT_EQ(disc.tries[1040], 0) << "a sector known unreadable is not tried again";
  EXPECT_EQ(disc.tries[1043], 1);

  // A run longer than any scratch: the disc cannot be read from there.
  Disc ruined{2048};
  ruined.unreadable = 64;
  // Every sector from 64 on fails; the reader's subtraction keeps this count from wrapping.
  ruined.unreadableCount = UINT32_MAX;
  TrackReader long_(0, 20000, 2048, ruined.reader());
  std::vector<uint8_t> chunk(2048);
  ASSERT_TRUE(long_.Read(0, 2048, chunk.data()).readable);
  TrackReader::Result end{};
  // Steps 32 sectors at a time from the run's start and stops at the first read reported
  // unreadable.
  for (uint64_t at = 64 * 2048; at < 20000ull * 2048 && end.readable; at += 32 * 2048)
    end = long_.Read(at, 2048, chunk.data());
  EXPECT_FALSE(end.readable);
  // The failure names the sector MostSkippedSectors past the run's start.
  EXPECT_EQ(end.failedSector, 64u + TrackReader::MostSkippedSectors);
}

}  // namespace
