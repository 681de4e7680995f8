// The VOB files of one DVD title set read as the one run of sectors they are (the IFO counts its
// cells across them), each track's range of them, and its packs shifted onto one timeline where
// the title set's timestamps restart (core/devices/DvdTimeline).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/devices/DvdTimeline.h"
#include "media/devices/DiscAccess.h"

class DvdTitleSet {
 public:
  // Title set `number` of the disc's folder `folder` (VIDEO_TS as the disc spells it): its VOB
  // files VTS_nn_1.VOB onwards, and its cells when its IFO reads. Null without VTS_nn_1.VOB.
  static std::optional<DvdTitleSet> Open(const DiscAccess& disc, const QString& folder, int number);

  // The title set and the VOB file of a track's file name ("VTS_01_2.VOB" gives {1, 2}); null for
  // any other name.
  struct VobName {
    int titleSet = 0;
    int file = 0;
  };
  static std::optional<VobName> ParseVobName(const QString& name);

  // The sectors VOB file `file` (1-based) plays as a track: from its first VOBU to the end of the
  // VOBU it ends in. A title set over 1 GB is cut into files at any sector, inside a VOBU: the
  // frames of that VOBU belong to the file it starts in, which reads on into the next file for
  // them.
  struct Range {
    uint32_t first = 0;  // title-set sector
    uint32_t sectors = 0;
  };
  Range TrackRange(int file) const;

  // Reads `count` title-set sectors from `sector` with their packs on the one timeline. False when
  // any does not read.
  bool Read(uint32_t sector, uint32_t count, uint8_t* destination) const;

 private:
  DvdTitleSet(const DiscAccess& disc, std::vector<DiscExtent> files);
  bool readRaw(uint32_t sector, uint32_t count, uint8_t* destination) const;
  // The first navigation pack from `sector` on, at most `within` sectors on; null when none.
  std::optional<uint32_t> nextNavigationPack(uint32_t sector, uint32_t within) const;
  void readCells(const QString& folder, int number);

  const DiscAccess* m_disc;
  std::vector<DiscExtent> m_files;
  std::vector<uint32_t> m_fileStarts;  // title-set sector of each file's start
  uint32_t m_sectors = 0;
  std::vector<DvdShift> m_shifts;
};
