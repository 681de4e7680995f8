// What the frame sources need of the graph module: the playback pipeline, the frame-holding
// element, and the re-plumbing that puts that element between the decoder and the video window.
#pragma once

#include <cstdint>
#include <memory>

#include "core/graph/FrameArrivals.h"
#include "core/graph/MediaGraph.h"

class Bitmap;

// The program's own frame-holding element as the rest of the program sees it.
class FrameHolder {
 public:
  virtual ~FrameHolder() = default;
  // The last frame that passed, whole (never torn); an empty bitmap before the first frame.
  virtual void CopyHeldFrame(Bitmap& destination) = 0;
  // The same, and the stream time of that very frame (media time units; -1 when unknown).
  virtual int64_t CopyHeldFrameTimed(Bitmap& destination) {
    CopyHeldFrame(destination);
    return -1;
  }
  // Frames are drawn upside down from the next frame on while set.
  virtual void SetVerticalFlip(bool flip) = 0;
  virtual bool VerticalFlip() const = 0;

  // The arrivals of this holder's frames, for the waits of whoever drives its pipeline. Shared
  // with the streaming thread, which may still raise them while the holder goes.
  FrameArrivals& Arrivals() const { return *m_arrivals; }
  std::shared_ptr<FrameArrivals> SharedArrivals() const { return m_arrivals; }

 private:
  const std::shared_ptr<FrameArrivals> m_arrivals = std::make_shared<FrameArrivals>();
};

class GraphModule {
 public:
  virtual ~GraphModule() = default;
  // The one playback pipeline.
  virtual MediaGraph& fg() = 0;
  // Links exactly one decoded video stream through the frame-holding element into the video
  // window, and the audio streams into the audio branch (setting HasAudio). 0 success, 1 an
  // unexpected failure, 2 no video stream, more than one, or the chain cannot be built.
  virtual uint8_t InsertFrameFilter() = 0;
  virtual FrameHolder& Superposer() = 0;
  // Whether the video linked is HDR, its frames tone-mapped into SDR for holding.
  virtual bool HighDynamicRange() { return false; }
};
