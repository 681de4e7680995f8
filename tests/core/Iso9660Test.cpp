// ISO 9660 volume descriptors and folders parsed from raw sectors, good and damaged: damage in any
// length gives no folder (and a reason), never a read outside the sectors or an endless read.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <map>

#include "core/devices/Iso9660.h"

namespace {

// Writes a 32-bit value in the both-endian form of ISO 9660: byte i of the value goes
// little-endian to at + i and big-endian to at + 7 - i, filling eight bytes.
void put32(QByteArray& data, int at, uint32_t value) {  // both-endian: little, then big
  for (int i = 0; i < 4; ++i) {
    data[at + i] = char(value >> (8 * i));
    data[at + 7 - i] = char(value >> (8 * i));
  }
}

// One directory record; `xaForm2` adds the CD-ROM XA field of a Form 2 file.
QByteArray record(const QByteArray& name, uint32_t lsn, uint32_t bytes, bool folder,
                  bool xaForm2 = false) {
  // The fixed part of a directory record is 33 bytes, and the name follows it.
  QByteArray r(33, '\0');
  r += name;
  // A pad byte follows a name of even length, so that 33 plus the name plus the pad keeps the
  // record length even.
  if (name.size() % 2 == 0) r += '\0';
  if (xaForm2) {
    QByteArray xa(14, '\0');
    xa[4] = 0x15;  // Form 2 and read permissions, big-endian
    xa[5] = 0x55;
    // The XA field carries the two signature letters at bytes 6 and 7, after the attribute bytes.
    xa[6] = 'X';
    xa[7] = 'A';
    r += xa;
  }
  // The length byte is written last so that it covers the name, the pad and any XA field.
  r[0] = char(r.size());
  // Extent sector at offset 2 and byte length at offset 10, each both-endian; flag value 2 at
  // offset 25 marks a folder, and the name length goes at offset 32.
  put32(r, 2, lsn);
  put32(r, 10, bytes);
  r[25] = folder ? 2 : 0;
  r[32] = char(name.size());
  return r;
}
// The self and parent entries use the one-byte names 0x00 and 0x01, as ISO 9660 folders do.
QByteArray self(uint32_t lsn) { return record(QByteArray(1, '\0'), lsn, 2048, true); }
QByteArray parent(uint32_t lsn) { return record(QByteArray(1, '\1'), lsn, 2048, true); }

QByteArray primaryVolume(const QByteArray& label, uint32_t volumeSectors, uint32_t rootLsn,
                         uint32_t rootBytes) {
  // Builds a primary volume descriptor of one sector: type 1, identifier CD001, version 1, the
  // label at 40 padded or cut to 32 spaces, the volume size at 80, and the 34-byte root record at
  // 156.
  QByteArray pvd(2048, '\0');
  pvd[0] = 1;
  pvd.replace(1, 5, "CD001");
  pvd[6] = 1;
  pvd.replace(40, 32, label.leftJustified(32, ' ', true));
  put32(pvd, 80, volumeSectors);
  pvd[128] = 0x00;  // 2,048-byte blocks, both-endian 16 bits
  pvd[129] = 0x08;
  pvd[130] = 0x08;
  pvd.replace(156, 34, record(QByteArray(1, '\0'), rootLsn, rootBytes, true));
  return pvd;
}

// A folder's sectors: the records packed, none across a sector's end.
QByteArray folder(const QList<QByteArray>& records, int sectors = 1) {
  QByteArray data;
  for (const QByteArray& r : records) {
    // A record that would cross the end of a 2,048-byte sector is moved to the next sector, and
    // the gap is zero-filled.
    if (data.size() % 2048 + r.size() > 2048) data += QByteArray(2048 - data.size() % 2048, '\0');
    data += r;
  }
  // The caller must give enough sectors for the packed records; the rest is zero-filled up to that
  // size.
  return data + QByteArray(sectors * 2048 - data.size(), '\0');
}

QStringList names(const std::vector<IsoRecord>& records) {
  QStringList list;
  // Folders get a trailing slash so that a name list tells them apart from files.
  for (const IsoRecord& r : records) list << r.name + (r.isFolder ? "/" : "");
  return list;
}

// An image in memory: its sectors by number, the others do not read. Counts the sectors read.
struct Image {
  // Sectors keyed by number; a number missing from the map makes the read fail.
  std::map<uint32_t, QByteArray> sectors;
  // Sectors copied so far, compared with the most a lookup may read.
  uint64_t sectorsRead = 0;
  // The largest count asked for in a single call, held against MaxFolderSectors.
  uint32_t largestRead = 0;
  Image& at(uint32_t lsn, const QByteArray& data) {
    // Splits the data into 2,048-byte sectors from `lsn` onward; returns the image so that calls
    // can be chained.
    for (int i = 0; i * 2048 < data.size(); ++i) sectors[lsn + i] = data.mid(i * 2048, 2048);
    return *this;
  }
  IsoSectorReader reader() {
    // Copies sector after sector and returns false at the first one missing, after copying those
    // before it.
    return [this](uint32_t lsn, uint32_t count, uint8_t* destination) {
      largestRead = std::max(largestRead, count);
      for (uint32_t i = 0; i < count; ++i) {
        const auto sector = sectors.find(lsn + i);
        if (sector == sectors.end()) return false;
        std::memcpy(destination + size_t(i) * 2048, sector->second.constData(), 2048);
        ++sectorsRead;
      }
      return true;
    };
  }
};

// A good descriptor gives its label, size and root; each damaged one gives no volume and a reason,
// while label clean-up stops at a NUL, drops control characters and leaves a blank label empty.
TEST(Iso9660Test, PrimaryVolumeGivesLabelSizeAndRootOrWhyNot) {
  const QByteArray good = primaryVolume("VCDTEST", 300, 18, 2048);
  IsoError error;
  const auto volume = ParsePrimaryVolume(reinterpret_cast<const uint8_t*>(good.constData()),
                                         size_t(good.size()), error);
  ASSERT_TRUE(volume.has_value()) << error.toStdString();
  EXPECT_EQ(volume->label, "VCDTEST");
  EXPECT_EQ(volume->sectors, 300u);
  EXPECT_EQ(volume->root.lsn, 18u);
  EXPECT_EQ(volume->root.bytes, 2048u);

  struct Case {
    const char* what;
    QByteArray sector;
    const char* label;  // null: no volume
  };
  // Copies the good sector and overwrites bytes at `at`, so each case changes only one field.
  const auto with = [&](int at, const QByteArray& bytes) {
    return QByteArray(good).replace(at, bytes.size(), bytes);
  };
  const Case cases[] = {
      {"a supplementary descriptor", with(0, "\x02"), nullptr},
      {"no standard identifier", with(1, "CD002"), nullptr},
      {"512-byte blocks", with(128, QByteArray("\x00\x02", 2)), nullptr},
      {"a root record of another length", with(156, "\x30"), nullptr},
      {"a root record whose name overruns it", with(156 + 32, "\x02"), nullptr},
      {"cut short", good.left(2047), nullptr},
      {"label ends at its NUL", with(40, QByteArray("DISC\0JUNK", 9)), "DISC"},
      {"label without control characters", with(40, QByteArray("A\nB\tC\x7f").leftJustified(32)),
       "ABC"},
      {"blank label", with(40, QByteArray(32, ' ')), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IsoError why;
    const auto parsed = ParsePrimaryVolume(reinterpret_cast<const uint8_t*>(c.sector.constData()),
                                           size_t(c.sector.size()), why);
    if (!c.label) {
      EXPECT_FALSE(parsed.has_value());
      EXPECT_FALSE(why.isEmpty());
    } else {
      ASSERT_TRUE(parsed.has_value()) << why.toStdString();
      EXPECT_EQ(parsed->label, c.label);
    }
  }
}

TEST(Iso9660Test, FolderRecordsAreCheckedBeforeUse) {
  // Self and parent records of 34 bytes each, 68 bytes together.
  const QByteArray dots = self(20) + parent(18);
  struct Case {
    const char* what;
    QByteArray data;
    QStringList names;  // empty with `damaged`
    bool damaged;
  };
  QByteArray crossing = dots;
  while (crossing.size() < 1900) crossing += record(QByteArray(99, 'F'), 30, 1, false);
  crossing += record("X", 30, 1, false);
  crossing[crossing.size() - 34] = char(200);  // from byte 1916 to 2116
  crossing += QByteArray(4096 - crossing.size(), '\0');
  QByteArray overrun = folder({dots, record("AVSEQ01.DAT;1", 30, 10, false)});
  overrun[dots.size() + 32] = char(60);  // a 60-byte name in a 46-byte record
  QByteArray tooShort = folder({dots, record("A", 30, 10, false)});
  // A length of 20 is shorter than the 33-byte fixed part of the record.
  tooShort[dots.size()] = char(20);
  QByteArray pastFolder = folder({dots, record("LAST.DAT", 30, 10, false)});
  // 88 bytes remain, so the folder ends 20 bytes into the 42-byte LAST.DAT record.
  pastFolder.chop(2048 - dots.size() - 20);  // the folder's length ends inside that record
  const Case cases[] = {
      {"names without version and trailing dot; folders marked",
       folder({dots, record("MPEGAV", 21, 2048, true), record("README.;1", 40, 5, false),
               record("AVSEQ01.DAT;1", 50, 4096, false)}),
       {"MPEGAV/", "README", "AVSEQ01.DAT"},
       false},
      {"padding to the sector's end, then the next sector",
       folder({dots, QByteArray(2048 - dots.size(), '\0'), record("B.DAT;1", 60, 1, false)}, 2),
       {"B.DAT"},
       false},
      {"unusable names left out",
       folder({dots, record("A/B", 30, 1, false), record(QByteArray("X\x01", 2), 31, 1, false),
               record("OK", 32, 1, false)}),
       {"OK"},
       false},
      {"a record running past its sector", crossing, {}, true},
      {"a name overrunning its record", overrun, {}, true},
      {"a record shorter than its fixed part", tooShort, {}, true},
      {"a record running past the folder's length", pastFolder, {}, true},
      {"an extent wrapping the sector numbers",
       folder({dots, record("WRAP.DAT", 0xFFFFFFF0u, 0x100000, false)}),
       {},
       true},
  };
  // A damaged folder must yield no records at all and a non-empty reason, never a partial list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IsoError error;
    const auto records = ParseFolder(reinterpret_cast<const uint8_t*>(c.data.constData()),
                                     size_t(c.data.size()), error);
    if (c.damaged) {
      EXPECT_FALSE(records.has_value());
      EXPECT_FALSE(error.isEmpty());
    } else {
      ASSERT_TRUE(records.has_value()) << error.toStdString();
      EXPECT_EQ(names(*records), c.names);
    }
  }
}

// The XA field marks AVSEQ01.DAT as Form 2 and INFO.VCD has none; the self and parent entries are
// not returned, so two records remain, and 4,096 bytes make 2 sectors.
TEST(Iso9660Test, FormTwoFilesAreToldByTheirXaAttributes) {
  const QByteArray data =
      folder({self(21), parent(18), record("AVSEQ01.DAT;1", 300, 4096, false, true),
              record("INFO.VCD;1", 150, 2048, false)});
  IsoError error;
  const auto records =
      ParseFolder(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), error);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 2u);
  EXPECT_TRUE(records->at(0).form2);
  EXPECT_EQ(records->at(0).lsn, 300u);
  EXPECT_EQ(records->at(0).sectors(), 2u);
  EXPECT_FALSE(records->at(1).form2);
}

// Opens an image through IsoFileSystem with its descriptor at sector 16 and reads folders by name;
// BIG's size, FAR's place past the 200-sector volume and GONE's unreadable sectors must each give
// no folder while bounding the sectors read.
TEST(Iso9660Test, FoldersReadThroughTheSectorReaderWithinTheirBounds) {
  const QByteArray root = folder({self(18), parent(18), record("mpegav", 19, 2048, true),
                                  record("BIG", 20, 0xFFFFF800u, true),
                                  record("FAR", 250, 2048, true), record("GONE", 60, 2048, true)});
  const QByteArray mpegav =
      folder({self(19), parent(18), record("AVSEQ01.DAT;1", 70, 20000, false)});
  struct Case {
    const char* what;
    uint32_t rootBytes;
    QString folder;
    QStringList names;  // empty: no folder
    uint64_t mostSectorsRead;
  };
  const Case cases[] = {
      {"the root", 2048, "", {"mpegav/", "BIG/", "FAR/", "GONE/"}, 1},
      {"a folder found without regard to case", 2048, "MPEGAV", {"AVSEQ01.DAT"}, 2},
      {"no such folder", 2048, "VIDEO_TS", {}, 1},
      {"a folder claiming 0xFFFFF800 bytes", 2048, "BIG", {}, 1},
      {"a folder past the volume's end", 2048, "FAR", {}, 1},
      {"a folder whose sectors do not read", 2048, "GONE", {}, 1},
      {"a root claiming 0xFFFFF800 bytes", 0xFFFFF800u, "", {}, 0},
      {"a root of no bytes", 0, "", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image image;
    // FAR's sectors read: only the volume's size tells it is damaged.
    image.at(16, primaryVolume("DISC", 200, 18, c.rootBytes))
        .at(18, root)
        .at(19, mpegav)
        .at(250, mpegav);
    const auto fs = IsoFileSystem::Open(image.reader(), "test image");
    ASSERT_TRUE(fs.has_value());
    // The count is reset after Open so that only the reads made by the folder lookup are limited;
    // MPEGAV may take 2, the root and then its own sector.
    image.sectorsRead = 0;
    const auto records = fs->ReadFolder(c.folder);
    EXPECT_EQ(records ? names(*records) : QStringList(), c.names);
    EXPECT_LE(image.sectorsRead, c.mostSectorsRead);
    // No single call may ask for more than MaxFolderSectors sectors.
    EXPECT_LE(image.largestRead, MaxFolderSectors);
  }
}

TEST(Iso9660Test, RootOfPseudoRandomBytesGivesNoFolder) {
  QByteArray noise(2048, '\0');
  // A fixed seed makes the noise the same on every run, so a failure repeats.
  uint32_t seed = 22;
  for (char& byte : noise) {
    seed = seed * 1103515245u + 12345u;
    byte = char(seed >> 16);
  }
  Image image;
  image.at(16, primaryVolume("NOISE", 200, 18, 2048)).at(18, noise);
  const auto fs = IsoFileSystem::Open(image.reader(), "noise");
  ASSERT_TRUE(fs.has_value());
  EXPECT_FALSE(fs->ReadFolder("").has_value());
  EXPECT_FALSE(fs->ReadFolder("MPEGAV").has_value());
}

// Open must fail when sector 16 does not read, and also when it reads but is all zeros, which is
// no volume descriptor.
TEST(Iso9660Test, NoVolumeWhereTheDescriptorDoesNotReadOrIsNone) {
  Image empty;
  EXPECT_FALSE(IsoFileSystem::Open(empty.reader(), "empty").has_value());
  Image zeros;
  zeros.at(16, QByteArray(2048, '\0'));
  EXPECT_FALSE(IsoFileSystem::Open(zeros.reader(), "zeros").has_value());
}

}  // namespace
