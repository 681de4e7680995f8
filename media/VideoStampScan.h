// Reads the timestamps of a file's first video frames without decoding them: the demuxer alone,
// on a pipeline of its own. The playback pipeline sees only the few frames its queues hold
// before the first picture; telling 29.97 from 30 fps through whole-millisecond timestamps
// takes more.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

struct VideoStamps {
  std::vector<int64_t> stampsNs;  // in the order the frames came
  bool reachedEnd = false;        // the stream ended before `count` frames
};

// Presentation times (ns) of at most `count` frames of the first video stream of `uri`: as the
// demuxer gives them, or as the decoder does when `decoded` (a decoder may place the last frames
// of a cut otherwise than its container). Waits in the event loop (never blocking it) at most
// `timeoutMs`; whatever was read by then is returned, nothing on a failure (logged).
VideoStamps ScanVideoStamps(const QByteArray& uri, int count, int timeoutMs, bool decoded = false);
