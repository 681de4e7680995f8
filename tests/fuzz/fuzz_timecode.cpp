// Timecode text: any text parses, and a parsed timecode prints as text that parses back to it.
#include <QCoreApplication>

#include "core/sources/GrabUnit.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const TTimecode code = ParseTimecodeText(text);
  FUZZ_CHECK(ParseTimecodeText(TimecodeText(code)) == code);
  FUZZ_CHECK(TTimecode::FromPacked(code.Packed()) == code);
  return 0;
}
