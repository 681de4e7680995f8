#include "core/devices/TrackReader.h"

#include <algorithm>
#include <cstring>

TrackReader::TrackReader(uint32_t firstSector, uint32_t sectors, uint32_t sectorBytes,
                         SectorReader read)
    : m_first(firstSector),
      // A damaged directory may give an extent that wraps the sector numbers.
      m_sectors(std::min<uint32_t>(sectors, UINT32_MAX - firstSector)),
      m_sectorBytes(std::max<uint32_t>(sectorBytes, 1)),
      m_read(std::move(read)),
      m_chunk(size_t(ChunkSectors) * m_sectorBytes) {}

bool TrackReader::loadChunk(uint32_t sector) {
  if (m_chunkSectors > 0 && sector >= m_chunkFirst && sector - m_chunkFirst < m_chunkSectors)
    return true;
  const uint32_t first = sector - sector % ChunkSectors;
  const uint32_t count = std::min(ChunkSectors, m_sectors - first);
  m_chunkSectors = 0;
  if (!m_read(m_first + first, count, m_chunk.data())) return false;
  m_chunkFirst = first;
  m_chunkSectors = count;
  return true;
}

TrackReader::Result TrackReader::Read(uint64_t offset, uint64_t length, uint8_t* destination) {
  Result result;
  const uint64_t total = Size();
  if (offset >= total) return result;
  const uint64_t wanted = std::min(length, total - offset);
  while (result.bytes < wanted) {
    const uint64_t at = offset + result.bytes;
    const auto sector = uint32_t(at / m_sectorBytes);
    if (!loadChunk(sector)) {
      result.readable = false;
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
