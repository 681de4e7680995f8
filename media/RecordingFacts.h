// What a video file says of when it was filmed, read with the media framework's discoverer: the
// container's creation time (mp4's creation_time, Matroska's DateUTC, ...) and whether its video
// is DV, whose frames each carry their own stamp (media/DvFrameStamps.h).
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

struct RecordingFacts {
  std::optional<QDateTime> Created;  // in UTC
  bool DvFrames = false;
};

// Blocks for as long as the discoverer takes (bounded by `timeoutMs`): a worker thread's call.
// A file the framework cannot read gives no facts (logged).
RecordingFacts ReadRecordingFacts(const QString& path, int timeoutMs);
