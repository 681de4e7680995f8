// Decodes the frames just before the one shown, ahead of need, so that the first step back after
// a move shows a frame at once instead of decoding from the key frame. It runs on a pipeline of
// its own, on streaming threads of the idle class (they yield to anything else the machine
// does), and a job ends as soon as it is cancelled: the frame shown stays the playback
// pipeline's business alone.
//
// A job decodes from the key frame before the first frame wanted through the frame shown, and
// checks that its own copy of the frame shown is the same to the byte: only then are the frames
// before it handed over, so a frame kept is always the frame its time names, whatever the
// container does with its timestamps.
#pragma once

#include <gst/video/video.h>

#include <QByteArray>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "media/GstRef.h"

class LookBehindDecoder {
 public:
  struct Job {
    uint64_t serial = 0;
    QByteArray uri;
    int64_t seekStreamNs = 0;  // where the demuxer's seek aims: at or before the first frame wanted
    // Frames with timestamps outside [firstPtsNs, lastPtsNs] never reach the converter (a frame
    // or so of margin on either side: the decoder may have clipped the frame shown).
    int64_t firstPtsNs = 0;
    int64_t lastPtsNs = 0;
    // The index the playback pipeline gives a frame of that timestamp. Called on the decoder's
    // thread.
    std::function<int64_t(int64_t ptsNs)> indexOfPts;
    int64_t firstIndex = 0;    // frames [firstIndex, shownIndex) are kept
    int64_t shownIndex = 0;
    GstRef<GstBuffer> shown;   // the frame shown: the job ends on it, checked to the byte
    GstVideoInfo shownInfo{};
    bool flipped = false;  // the frame shown is upside down, and the frames kept must be
    // The pipeline goes once the job is done: a decoder of large frames holds hundreds of
    // megabytes while it waits.
    bool closeAfter = false;
  };
  struct Frame {
    GstRef<GstBuffer> buffer;  // laid out as the frame shown
    int64_t ptsNs = -1;
    int64_t index = -1;
  };
  struct Result {
    uint64_t serial = 0;
    std::vector<Frame> frames;  // in time order, ending with the frame before the one shown
  };
  // Called on the decoder's own thread with every job's frames (none when it failed).
  using Delivery = std::function<void(Result)>;

  // idlePriority: the streaming threads run in the idle class (tests may run them as usual, so
  // that a loaded machine does not starve them).
  LookBehindDecoder(Delivery deliver, bool idlePriority);
  ~LookBehindDecoder();
  LookBehindDecoder(const LookBehindDecoder&) = delete;
  LookBehindDecoder& operator=(const LookBehindDecoder&) = delete;

  // Replaces whatever job waits or runs. Returns at once. A job of no frames opens the medium
  // (so that the first real job only seeks) and delivers nothing.
  void Start(Job job);
  // Ends the job under way, if any, at its next frame. Returns at once.
  void Cancel();
  // Cancels and lets the pipeline go (another medium comes). Returns at once.
  void Release();
  // Whether the last job's check failed on the current medium: its frames are never used.
  bool Refused() const;
  // Counts the frames its decoder has brought so far, in every job: a count that stands still
  // while a job runs tells that the job is starved (its threads yield to a busy machine).
  uint64_t Progress() const { return m_progress.load(); }

 private:
  struct Pipeline;
  void run();
  void runJob(const Job& job);
  bool openPipeline(const QByteArray& uri);
  void closePipeline();
  // Sleeps until done() or the job is cancelled; false on cancellation or after timeoutMs.
  bool waitFor(const std::function<bool()>& done, int timeoutMs);
  bool cancelled() const;
  void wake();

  Delivery m_deliver;
  const bool m_idlePriority;
  mutable std::mutex m_lock;
  std::condition_variable m_wake;
  std::optional<Job> m_pending;
  bool m_quit = false;
  bool m_release = false;
  bool m_refused = false;
  std::atomic<uint64_t> m_cancels{0};
  std::atomic<uint64_t> m_progress{0};
  uint64_t m_jobCancels = 0;  // the count the running job started with (worker thread)
  std::unique_ptr<Pipeline> m_pipeline;  // worker thread only
  std::thread m_worker;
};
