// DV recording dates: any bytes as a frame, every DIF sequence; a decoded date is a real one.
#include <QCoreApplication>

#include "core/formats/dvcodes.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (unsigned n = 0; n < 12; ++n) {
    TDVRecordingDate record;
    DecodeRecordingDateTime(data, size, n, record);
    if (const auto stamp = RecordingStampSeconds(record); stamp && record.Year >= 0)
      FUZZ_CHECK(*stamp > 0);
  }
  return 0;
}
