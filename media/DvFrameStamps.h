// The recording date and time a DV camcorder stamped into one frame of a DV file (AVI of either
// type, or raw DV), read from the compressed frame itself as the scene scan reads them
// (core/formats/dvcodes.h). One pipeline per file, kept paused between lookups: each lookup is a
// seek and one frame read, nothing decoded.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/formats/PictureMetadata.h"

class DvFrameStamps {
 public:
  // Builds the pipeline for `path` and waits (up to `timeoutMs`) for it to stand paused. Blocks:
  // a worker thread's object.
  DvFrameStamps(const QString& path, int timeoutMs);
  ~DvFrameStamps();
  DvFrameStamps(const DvFrameStamps&) = delete;
  DvFrameStamps& operator=(const DvFrameStamps&) = delete;

  const QString& Path() const { return m_path; }
  bool IsOpen() const;
  // The stamp of the frame that holds `frameTime` (media time); nothing when the frame carries
  // no date (or not a real one) or cannot be read.
  std::optional<RecordingTime> StampAt(int64_t frameTime);

 private:
  struct Pipeline;
  QString m_path;
  int m_timeoutMs;
  std::unique_ptr<Pipeline> m_pipeline;
};
