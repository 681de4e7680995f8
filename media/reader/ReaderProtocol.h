// What the program and its file reader say to each other over their socket. Both run on the same
// machine from the same build: the structures travel as they are in memory.
#pragma once

#include <cstdint>

namespace reader {

enum class Op : uint32_t {
  Read = 1,  // `length` bytes from `offset`: the bytes follow the reply (fewer at the end)
  Size = 2,  // the file's size now, in the reply's `value` (a file being written grows)
};

struct Request {
  uint32_t op = 0;
  uint32_t length = 0;
  uint64_t offset = 0;
};

// The first reply comes unasked, once the file is open (or has failed to open): `error` is an
// errno value (0: opened) and `value` the file's size.
struct Reply {
  int32_t error = 0;
  uint32_t length = 0;  // bytes following the reply
  uint64_t value = 0;
};

// The largest read asked at once; larger reads are split by the asking side.
inline constexpr uint32_t MaxReadBytes = 1u << 20;

}  // namespace reader
