// The AVI header reader on any bytes: no crash, no hang, and a handler of at most four bytes.
#include <QCoreApplication>

#include "core/formats/aviinfo.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TFriendlyAviParam avi(InputAsFile(data, size, QStringLiteral(".avi")));
  FUZZ_CHECK(avi.GetVideoHandler().size() <= 4);
  FUZZ_CHECK(avi.VideoStreamIndex < int(avi.Streams.size()));
  return 0;
}
