// The disc track element's sector reading: a track of any place, length and sector size read at
// any offsets and lengths, with any sector failing. Every byte delivered is the one of its sector
// (zeros for the failing one, skipped), the track's end is never passed, no sector outside the
// track is asked for, and a failure names a sector of the track.
#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/devices/TrackReader.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  uint64_t take(int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) value |= uint64_t(*data) << (8 * i);
    return value;
  }
};

// A sector's bytes: a window of a fixed pseudo-random table, placed by the sector's number, so
// that a sector is filled and checked with one copy and one comparison.
constexpr uint32_t Windows = 1 << 16;
const uint8_t* table() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(Windows + 2324);
    for (size_t k = 0; k < b.size(); ++k) b[k] = uint8_t(((k % Windows) * 2654435761u) >> 24);
    return b;
  }();
  return bytes.data();
}
const uint8_t* sectorBytesOf(uint32_t lsn) { return table() + (lsn * 2333u) % Windows; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const auto first = uint32_t(in.take(4));
  const auto sectors = uint32_t(in.take(4));
  const uint32_t sectorBytes = in.take(1) % 2 ? 2324 : 2048;
  const auto failing = uint32_t(in.take(4));
  const uint32_t lastSector = first + std::min<uint32_t>(sectors, UINT32_MAX - first);
  const TrackReader::SectorReader read = [&](uint32_t lsn, uint32_t count, uint8_t* destination) {
    FUZZ_CHECK(count > 0 && count <= TrackReader::ChunkSectors);
    FUZZ_CHECK(lsn >= first && uint64_t(lsn) + count <= lastSector);
    for (uint32_t s = 0; s < count; ++s) {
      if (lsn + s == failing) return false;
      std::memcpy(destination + size_t(s) * sectorBytes, sectorBytesOf(lsn + s), sectorBytes);
    }
    return true;
  };
  TrackReader track(first, sectors, sectorBytes, read);
  FUZZ_CHECK(track.Size() == uint64_t(lastSector - first) * sectorBytes);

  std::vector<uint8_t> buffer;
  for (int reads = 0; in.size >= 6 && reads < 16; ++reads) {
    // Offsets near the start, near the end and anywhere.
    const uint64_t raw = in.take(4);
    const uint64_t offset = raw % 3 == 0   ? raw / 3
                            : raw % 3 == 1 ? track.Size() - raw / 3
                                           : raw << 8;
    const auto length = size_t(in.take(2));
    buffer.assign(length, 0);
    const TrackReader::Result got = track.Read(offset, length, buffer.data());
    const uint64_t expected =
        offset >= track.Size() ? 0 : std::min<uint64_t>(length, track.Size() - offset);
    if (got.readable)
      FUZZ_CHECK(got.bytes == expected);
    else  // the failing sector lies in the chunk of the sector named
      FUZZ_CHECK(got.bytes < expected && got.failedSector < track.Size() / sectorBytes &&
                 failing >= first &&
                 (failing - first) / TrackReader::ChunkSectors ==
                     got.failedSector / TrackReader::ChunkSectors);
    for (uint64_t done = 0; done < got.bytes;) {  // sector by sector
      const uint64_t at = offset + done;
      const auto inSector = uint32_t(at % sectorBytes);
      const uint64_t take = std::min<uint64_t>(got.bytes - done, sectorBytes - inSector);
      const uint32_t lsn = first + uint32_t(at / sectorBytes);
      if (lsn == failing)  // skipped: read as zeros
        FUZZ_CHECK(std::all_of(buffer.data() + done, buffer.data() + done + take,
                               [](uint8_t b) { return b == 0; }));
      else
        FUZZ_CHECK(std::memcmp(buffer.data() + done, sectorBytesOf(lsn) + inSector, size_t(take)) ==
                   0);
      done += take;
    }
  }
  return 0;
}
