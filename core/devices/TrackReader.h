// Byte ranges of one disc track, read from its sectors a chunk at a time: the demuxer asks for
// bytes at any offset, the disc gives whole sectors of 2,048 or 2,324 bytes. Pure arithmetic over
// a sector reader, so that the disc track element and its fuzz target share it.
//
// A scratched disc has sectors that do not read. Once the track has given something, such a
// sector is tried again, then read as zeros (the demuxer finds the next pack after it) and logged,
// so that the rest of the track plays. A track whose first sectors do not read, or a run of
// unreadable sectors longer than any scratch, is a disc that cannot be read.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TrackReader {
 public:
  // Reads `count` sectors from `lsn` into `destination` (count x the sector size); false when
  // any does not read.
  using SectorReader = std::function<bool(uint32_t lsn, uint32_t count, uint8_t* destination)>;

  // Sectors read at once: about 75 KB of Form 2, one read per demuxer request of the usual
  // 4 KB to 64 KB.
  static constexpr uint32_t ChunkSectors = 32;
  // Tries for the first sector of a run that does not read; the next ones of the run are tried
  // once (a drive retries a bad sector itself for seconds).
  static constexpr uint32_t ReadAttempts = 3;
  // The longest run of unreadable sectors skipped: 8 MB of DVD, a minute of VCD.
  static constexpr uint32_t MostSkippedSectors = 4096;

  // The track of `sectors` sectors from `firstSector`, each of `sectorBytes` user data bytes. A
  // track running past the last addressable sector is cut there.
  TrackReader(uint32_t firstSector, uint32_t sectors, uint32_t sectorBytes, SectorReader read);

  uint64_t Size() const { return uint64_t(m_sectors) * m_sectorBytes; }

  struct Result {
    uint64_t bytes = 0;    // copied into the destination
    bool readable = true;  // false: the track cannot be read from `failedSector` (of the track)
    uint32_t failedSector = 0;
  };
  // Copies the bytes from `offset`, at most `length` and never past the track's end, into
  // `destination`.
  Result Read(uint64_t offset, uint64_t length, uint8_t* destination);

 private:
  bool loadChunk(uint32_t sector);
  // Reads the chunk from `first` sector by sector, the unreadable ones as zeros; false once the
  // run of them is too long.
  bool loadSectorBySector(uint32_t first, uint32_t count);

  uint32_t m_first;
  uint32_t m_sectors;
  uint32_t m_sectorBytes;
  SectorReader m_read;
  std::vector<uint8_t> m_chunk;
  uint32_t m_chunkFirst = 0;
  uint32_t m_chunkSectors = 0;     // 0: nothing held
  bool m_anyRead = false;          // some chunk of the track has read
  uint32_t m_unreadableRun = 0;    // unreadable sectors in a row, up to the last one tried
  std::vector<bool> m_unreadable;  // by sector of the track, once one did not read
};
