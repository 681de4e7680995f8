/*
 * Serves byte ranges of a track from whole sectors, holding one aligned chunk of up to 32 sectors
 * in m_chunk. Read turns the offset into a sector, calls loadChunk and copies from the chunk until
 * the request is met. loadChunk tries one bulk read. It falls back to loadSectorBySector only
 * after some earlier chunk has read. loadSectorBySector fills unreadable sectors with zeros and
 * marks them in m_unreadable; m_unreadableRun counts unreadable sectors in a row across chunks and
 * calls, so a long scratch ends the track.
 */
#include "core/devices/TrackReader.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"

// Example: first sector 0xFFFFFFF0 with 100 sectors is cut to 15. A sector size of 0 becomes 1, so
// Read never divides by zero. m_chunk is sized once and reused.
TrackReader::TrackReader(uint32_t firstSector, uint32_t sectors, uint32_t sectorBytes,
                         SectorReader read)
    : m_first(firstSector),
      // A damaged directory may give an extent that wraps the sector numbers.
      m_sectors(std::min<uint32_t>(sectors, UINT32_MAX - firstSector)),
      m_sectorBytes(std::max<uint32_t>(sectorBytes, 1)),
      m_read(std::move(read)),
      m_chunk(size_t(ChunkSectors) * m_sectorBytes) {}

bool TrackReader::loadChunk(uint32_t sector) {
  // The >= test comes before the subtraction, so the difference cannot wrap.
  if (m_chunkSectors > 0 && sector >= m_chunkFirst && sector - m_chunkFirst < m_chunkSectors)
    return true;
  // Example: sector 70 loads sectors 64 to 95, or fewer when the track ends first, so the last
  // chunk may be short.
  const uint32_t first = sector - sector % ChunkSectors;
  const uint32_t count = std::min(ChunkSectors, m_sectors - first);
  // Cleared before the read because a failed read may have overwritten part of m_chunk.
  m_chunkSectors = 0;
  if (m_read(m_first + first, count, m_chunk.data())) {
    m_anyRead = true;
    m_unreadableRun = 0;
  } else if (!m_anyRead || !loadSectorBySector(first, count)) {
    return false;
  }
  m_chunkFirst = first;
  m_chunkSectors = count;
  return true;
}

bool TrackReader::loadSectorBySector(uint32_t first, uint32_t count) {
  uint32_t skippedFrom = 0;
  uint32_t skipped = 0;
  const auto report = [&] {
    if (skipped > 0)
      qCWarning(lcCore).nospace() << "disc: sectors " << m_first + skippedFrom << " to "
                                  << m_first + skippedFrom + skipped - 1
                                  << " do not read; skipped, the track goes on after them";
    skipped = 0;
  };
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* destination = m_chunk.data() + size_t(i) * m_sectorBytes;
    // A sector found unreadable before is not tried again (a seek back over it would wait for
    // the drive's own retries once more).
    const bool knownUnreadable = !m_unreadable.empty() && m_unreadable[first + i];
    // Example: a sector known bad gets 0 tries, the first sector of a new bad run gets 3, and each
    // later sector of the run gets 1.
    const uint32_t attempts = knownUnreadable ? 0 : m_unreadableRun == 0 ? ReadAttempts : 1;
    bool read = false;
    for (uint32_t attempt = 0; attempt < attempts && !read; ++attempt)
      read = m_read(m_first + first + i, 1, destination);
    if (read) {
      report();
      m_unreadableRun = 0;
      continue;
    }
    // The 4,097th unreadable sector in a row ends the track, even when the run spans chunks.
    if (++m_unreadableRun > MostSkippedSectors) {
      report();
      qCWarning(lcCore) << "disc: more than" << MostSkippedSectors
                        << "sectors in a row do not read; the track ends there";
      return false;
    }
    std::memset(destination, 0, m_sectorBytes);
    // A sector known bad was already marked and reported, so it is only zeroed.
    if (knownUnreadable) continue;
    // The map is allocated at the first failure, one entry per sector of the track.
    if (m_unreadable.empty()) m_unreadable.resize(m_sectors);
    m_unreadable[first + i] = true;
    // Gathers a stretch of newly failed sectors so that report logs it as one range.
    if (skipped++ == 0) skippedFrom = first + i;
  }
  report();
  return true;
}

// Example with 2,324-byte sectors: offset 100,000 is sector 43, in the chunk of sectors 32 to 63,
// which spans bytes 74,368 to 148,736. The copy ends at the request's end or the chunk's end, and
// the loop continues with the next chunk.
TrackReader::Result TrackReader::Read(uint64_t offset, uint64_t length, uint8_t* destination) {
  Result result;
  const uint64_t total = Size();
  // An offset at or past the end gives 0 bytes and readable stays true.
  if (offset >= total) return result;
  const uint64_t wanted = std::min(length, total - offset);
  while (result.bytes < wanted) {
    const uint64_t at = offset + result.bytes;
    const auto sector = uint32_t(at / m_sectorBytes);
    if (!loadChunk(sector)) {
      result.readable = false;
      // failedSector counts from the track's start; result.bytes keeps what was copied before the
      // failure.
      result.failedSector = sector;
      return result;
    }
    const uint64_t chunkStart = uint64_t(m_chunkFirst) * m_sectorBytes;
    const uint64_t chunkEnd = chunkStart + uint64_t(m_chunkSectors) * m_sectorBytes;
    const uint64_t take = std::min(wanted - result.bytes, chunkEnd - at);
    std::memcpy(destination + result.bytes, m_chunk.data() + (at - chunkStart), size_t(take));
    result.bytes += take;
  }
  return result;
}
