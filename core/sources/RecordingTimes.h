// When the frames of a video file were filmed, as the file itself says: the date and time a DV
// camcorder stamps into every frame, or else the container's creation time plus the frame's
// time. The media layer reads the file off the user-interface thread; the session asks here for
// the picture it has just taken and writes the answer into the saved file.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/formats/PictureMetadata.h"

class RecordingTimes {
 public:
  using Answer = std::function<void(std::optional<RecordingTime>)>;

  virtual ~RecordingTimes() = default;
  // Starts reading what `path` says of its recording (a file just loaded), so that the lookups
  // of its pictures are answered at once. Never blocks.
  virtual void Prepare(const QString& path) = 0;
  // Finds when the frame at `frameTime` (media time, 100 ns units, from the video's first frame)
  // of `path` was filmed. `answer` runs once, on the thread of `receiver` (the user-interface
  // thread), with nothing when the file does not say; never when `receiver` is gone by then.
  // Never blocks.
  virtual void Lookup(const QString& path, int64_t frameTime, QObject* receiver,
                      Answer answer) = 0;
};
