// The one playback pipeline, over GStreamer.
//
// RenderFile decodes a file with uridecodebin and holds every decoded stream back (blocking pad
// probes) until the graph module has linked them; ReleaseStreams lets the data flow. Bus messages
// reach the user-interface thread through a queued call and are filtered by media generation, so
// nothing said about a previous medium reaches the callbacks of the next one.
//
// Positions count from the first video frame, on the grid of the stream's own frame rate. While
// paused, the position is that of the frame the frame-holding element holds (the position query
// would only repeat the seek target); seeks are accurate and checked on arrival.
#pragma once

#include <gst/gst.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core/graph/MediaGraph.h"
#include "media/BackStepCache.h"
#include "media/GstRef.h"
#include "media/LookBehindDecoder.h"
#include "media/px_superposer.h"

class GstMediaGraph : public MediaGraph {
 public:
  GstMediaGraph();
  ~GstMediaGraph() override;
  GstMediaGraph(const GstMediaGraph&) = delete;
  GstMediaGraph& operator=(const GstMediaGraph&) = delete;

  // --- MediaGraph
  void Clear() override;
  bool RenderFile(const QString& path) override;
  bool RenderDevice(CaptureDevice& device) override;  // GstMediaGraphCapture.cpp
  int CountElements(const QString& name) const override;
  GraphState GetState() const override;
  void Run() override;
  void Pause() override;
  void Stop() override;
  void SetVolume(int volume) override;
  int GetVolume() const override { return m_volume; }
  void SetUnclocked(bool unclocked) override;
  void SetTimeFormat(TimeFormat format) override { m_timeFormat = format; }
  TimeFormat GetTimeFormat() const override { return m_timeFormat; }
  int64_t GetDuration() override;
  int64_t GetCurrentPosition() override;
  void SetPositions(int64_t current) override;
  int64_t GetStreamFrameDuration() override;
  FrameRate GetStreamFrameRate() override;
  bool StepForward() override;
  bool MoveUnderWay() override;
  int64_t PositionOfStreamTime(int64_t streamTime) override;
  bool CanSeek() const override;
  void AttachVideoWindow(VideoWindow* window) override;
  void DetachVideoWindow() override;
  VideoWindow* AttachedVideoWindow() const override;

  // --- For the graph module and the rest of the media layer
  GstElement* Pipeline() const { return m_pipeline.get(); }

  // The streams the decoder exposed for the current media, held back until ReleaseStreams.
  struct Streams {
    std::vector<GstRef<GstPad>> video;  // decoded video
    std::vector<GstRef<GstPad>> audio;  // decoded audio
    std::vector<GstRef<GstPad>> other;  // anything else the decoder exposed (subtitles, ...)
    int undecodableVideo = 0;           // video (or image) streams no decoder could take
  };
  Streams DecodedStreams() const;
  // Adds a stream produced outside the decoder (a capture element's output pad), held back like
  // the decoder's until ReleaseStreams. Any thread.
  void AddStream(GstPad* pad);

  // The video sink "VideoWindow1" of the current media (created on first use): frames go to the
  // attached video window.
  GstElement* VideoSink();
  // The input of the audio branch of the current media (created on first use): converter,
  // resampler, the volume element "volume", and the audio output (a silent clocked sink when the
  // machine has no audio output).
  GstRef<GstPad> AudioBranchInput();
  // Links a pad nobody plays into a sink that discards it.
  bool DiscardStream(GstPad* pad);
  // Brings the elements added since RenderFile to the pipeline's state, then lets the held-back
  // streams flow.
  void ReleaseStreams();

  // Program and transport streams give a duration from their clock references that ends before
  // the last frames: for them, once after the streams are linked, this learns the real last
  // frame by running the end of the stream unseen, then goes back to the first frame. The
  // duration, the end clamp and the last-frame index then all use it. Nothing to do for other
  // media.
  void LearnTrueEnd();

  // The frame-holding element whose held frame gives the position while paused, and whose
  // frame flags wait while a seek is being corrected.
  void SetFrameHolder(Tpx_Superposer* holder);

  // Frames <-> nanoseconds at the stream's own rate (25 fps when the rate is unknown); the
  // index is that of the frame containing the time.
  int64_t FrameStartNs(int64_t frame) const;
  int64_t FrameIndexAtNs(int64_t ns) const;

  // Memory held by the frames kept for backward steps, and whether a frame is among them.
  size_t KeptFrameBytes() const { return m_keptFrames.Bytes(); }
  bool KeepsFrame(int64_t index) const { return m_keptFrames.Has(index); }
  // The frames before the one shown are decoded ahead of need on threads of the idle class;
  // tests on a loaded machine run them at the usual priority. Set before the first load.
  void SetLookBehindAtIdlePriority(bool idle) { m_lookBehindIdle = idle; }
  // Whether the frames before the one shown are being decoded now.
  bool LookBehindUnderWay() const { return m_lookBehindRunning; }

 private:
  enum class StreamKind { Video, Audio, Other };
  struct PendingStream {
    GstRef<GstPad> pad;
    StreamKind kind;
    gulong probeId;
  };

  // Holds a stream of a known kind back until ReleaseStreams.
  void holdStream(GstPad* pad, StreamKind kind);
  // A tape deck's source with its decoder in one bin whose picture and sound pads exist before
  // the deck sends anything (GstMediaGraphCapture.cpp).
  bool renderDeck(CaptureDevice& device, GstRef<GstElement> source);

  static void onPadAdded(GstElement* decoder, GstPad* pad, gpointer self);
  static void onNoMorePads(GstElement* decoder, gpointer self);
  static void onUnknownType(GstElement* decoder, GstPad* pad, GstCaps* caps, gpointer self);
  static GstBusSyncReply onBusSync(GstBus* bus, GstMessage* message, gpointer self);
  static GstFlowReturn onNewPreroll(GstElement* sink, gpointer self);
  static GstFlowReturn onNewSample(GstElement* sink, gpointer self);
  static GstPadProbeReturn onVideoSinkEvent(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  static GstPadProbeReturn onFirstVideoBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  // The timestamps of the first frames, as the demuxer gives them, tell the rate when the caps
  // do not (or lie).
  static void onDeepElementAdded(GstBin* bin, GstBin* subBin, GstElement* element, gpointer self);
  static void onSourceSetup(GstElement* decoder, GstElement* source, gpointer self);
  static void onDemuxerPadAdded(GstElement* demuxer, GstPad* pad, gpointer self);
  static GstPadProbeReturn onDemuxedVideoBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);

  // --- Seek landing (GstMediaGraphSeek.cpp). Some demuxers (MPEG program streams) land an
  // accurate seek on the next key frame, or on nothing near the end. With a known frame rate
  // the first frame after a seek is checked; a late one is corrected by a seek further back and
  // steps forward, an early one by steps, and the frame flags wait for the right frame.
  enum class SeekPhase { Idle, Landing, Stepping };
  struct SeekCheck {
    SeekPhase phase = SeekPhase::Idle;
    uint64_t serial = 0;  // names the SetPositions the check serves
    int64_t target = 0;   // frame index asked for
    uint64_t epoch = 0;   // frames of this epoch or older came before the current seek
    int corrections = 0;
    bool frameSeen = false;
    bool counted = false;    // the steps to the target are counted from a frame after the landing
    int64_t lastBelow = -1;  // the last frame before the target seen since the seek landed
    // Frames seen on the way, and as many as the watchdog saw last: a check that still brings
    // frames (a loaded machine stepping through large frames) is not given up.
    uint64_t framesSeen = 0;
    uint64_t framesAtWatchdog = 0;
  };
  bool admitFrame(const HeldFrameStamp& stamp);  // streaming thread
  bool takeOverVideoEnd();                       // streaming thread
  bool requestCorrectionLocked();
  void correctSeek(uint64_t serial);
  void retargetSeek(uint64_t serial);
  void stepTowardsTarget(uint64_t serial, int64_t frames);
  void onSeekWatchdog();
  void cancelSeekCheck();
  bool seekCheckActive() const;
  bool pausedTarget() const;
  // Backward steps (GstMediaGraphSeek.cpp): a step back that must decode lands early and steps
  // to its target, keeping the frames on the way; the next steps back show those.
  bool showKeptFrame(int64_t index);
  void dropKeptFrames();
  // Keeps the frame held now, when it is the frame of that index.
  void keepHeldFrame(int64_t index);
  void keepCopy(int64_t index, const HeldFrame& held);
  void offerFrame(const HeldFrameStamp& stamp);  // streaming thread
  // The look-behind (GstMediaGraphLookBehind.cpp): every command cancels it and, once the
  // pipeline has been still for a moment, it decodes the frames before the one shown.
  void cancelLookBehind();
  void scheduleLookBehind();
  void startLookBehind();
  void acceptLookBehind(LookBehindDecoder::Result result);
  void keepLookedBehind(LookBehindDecoder::Result result);
  // A step back to a frame the running job is decoding waits for the job instead of starting
  // the same decode over: true when the step is left to it.
  bool awaitLookBehind(int64_t frame);
  // The step left to the job, taken by a kept frame or, failing that, by the playback pipeline.
  void takeAwaitedStep();
  // A job whose frames come too slowly (its idle threads yield to a busy machine) would keep
  // the move waiting longer than decoding again: the move then decodes its own frames.
  void checkAwaitedLookBehind();
  // Schedules the look-behind when the command it guards returns, whichever way.
  struct LookBehindAfter {
    GstMediaGraph& graph;
    ~LookBehindAfter() { graph.scheduleLookBehind(); }
  };
  void seekToNs(int64_t ns);                     // media time (from the first frame)
  void moveWithoutSeeking(int64_t frame);
  void moveToFrame(int64_t frame);
  void seekToStreamNs(int64_t streamNs);     // the stream's own time
  int64_t seekPointNs(int64_t frame) const;  // where a seek to that frame aims

  void handleMessage(uint64_t generation, GstMessage* message);
  void showSample(GstSample* sample);
  void setPipelineState(GstState state);
  void endLoadPhase();
  bool addToPipeline(const GstRef<GstElement>& element);
  void readFrameRate();
  void readSeekable();
  void noteVideoSegment(const GstSegment& segment);  // streaming thread
  bool heldFrameIsCurrent(int64_t* streamTimeNs) const;
  // Tells the holder's waits that the frame they wait for is the one held (or that it will not
  // come).
  void announceFrame();
  int64_t frameIndexOfStampNs(int64_t ns) const;
  int64_t frameIndexOfStreamNs(
      int64_t streamNs) const;  // stream time, before the origin is taken off
  // Stream time of the first frame in the segment in force (the one the held frames' times are
  // in), and as the demuxer's seeks count it (seek positions and the duration are in that).
  int64_t frameOriginNs() const;
  int64_t seekOriginNs() const;
  int64_t durationNs();
  bool endNeedsLearning() const;
  bool prerolling() const;
  int64_t lastFrameIndex();
  int64_t currentPositionNs();
  void applyVolume();
  void applySync();

  GstRef<GstElement> m_pipeline;
  std::unique_ptr<QObject> m_receiver;  // lives on the user-interface thread
  Tpx_Superposer* m_holder = nullptr;

  // Media generation: advanced by Clear; messages of an older one are dropped.
  std::atomic<uint64_t> m_generation{0};

  // Streams of the current media, filled on the decoder's streaming threads.
  mutable std::mutex m_streamsLock;
  std::vector<PendingStream> m_streams;
  int m_undecodableVideo = 0;
  bool m_streamsReleased = false;
  std::atomic<bool> m_streamsDecided{false};

  // Elements of the current media (the pipeline holds them; these are extra references).
  GstRef<GstElement> m_decoder;
  GstRef<GstElement> m_videoSink;
  GstRef<GstElement> m_audioSink;
  GstRef<GstElement> m_volumeElement;
  std::vector<GstRef<GstElement>> m_discardSinks;

  mutable std::mutex m_windowLock;
  VideoWindow* m_window = nullptr;

  int m_volume = 10000;
  bool m_unclocked = false;
  TimeFormat m_timeFormat = TimeFormat::MediaTime;

  // Rendering and state.
  bool m_rendering = false;     // RenderFile is waiting for the decoder's streams
  bool m_renderFailed = false;  // an error arrived while it waited
  bool m_live = false;          // a live source: no preroll in PAUSED
  bool m_prerolled = false;     // the current media has prerolled at least once
  bool m_loadPhase = false;     // from RenderFile until the first Pause / Stop
  bool m_loadRun = false;       // Run() asked during the load phase: prerolled, not yet playing
  bool m_renderEnded = false;   // the stream ended while RenderFile waited for the decision
  // Counts what a load does (data read, elements and streams added, messages): a load whose
  // count stands still has stalled.
  std::atomic<uint64_t> m_loadProgress{0};
  int m_stepping = 0;              // StepForward calls waiting for their frame
  uint64_t m_stepFrameSerial = 0;  // the held-frame serial the last step sent brings
  // LearnTrueEnd runs the end of the stream: frames are neither shown nor flagged, and the end
  // it reaches is not reported.
  std::atomic<bool> m_probingEnd{false};
  int64_t m_learnedLastFrame = -1;  // the real last frame, once learned
  QTimer* m_loadRunTimer = nullptr;
  std::atomic<bool> m_videoEnded{false};  // the video sink received EOS (since the last flush)

  // Positions. Media time 0 is the first video frame: streams whose video starts later than
  // their sound or their clock (AAC in Matroska, stream-copied cuts, offset timestamps, ASF)
  // still show their first frame at 0 and end at their own last frame.
  std::atomic<int64_t> m_firstPtsNs{-1};  // timestamp of the first video frame
  // Stream time minus timestamp, in the segment in force on the video path and in the segments
  // the demuxer's seeks bring. They differ where a demuxer's first segment counts from its first
  // timestamp while its seeks count from zero (Matroska).
  std::atomic<int64_t> m_shiftNs{0};
  std::atomic<int64_t> m_seekShiftNs{0};
  std::atomic<bool> m_seekShiftSet{false};
  std::atomic<bool> m_seeksCountTimestamps{false};  // the demuxer is one of those
  // The MPEG program stream demuxer places a time by the clock references, which run up to a
  // second ahead of the frames: its seeks aim that much early, or they land past the key frame
  // the time needs.
  std::atomic<bool> m_seeksByClockReference{false};
  std::atomic<bool> m_flushed{false};         // the next segment follows a seek
  std::atomic<bool> m_seekShiftMoved{false};  // a seek's segment counted otherwise
  std::atomic<bool> m_seekShiftLogged{false};
  std::atomic<bool> m_seekable{true};  // the demuxer can seek in the current media
  QByteArray m_uri;                    // of the current media
  bool m_settlingRate = false;         // the rate is being decided (a scan may run the event loop)
  // Timestamps of the first demuxed video frames (any order), for the rate.
  mutable std::mutex m_stampsLock;
  std::vector<int64_t> m_demuxedStamps;
  std::atomic<int> m_fpsNum{0};
  std::atomic<int> m_fpsDen{1};
  bool m_fpsFinal = false;         // read from the video sink's negotiated caps
  int64_t m_durationNs = -1;       // as the pipeline reports it
  uint64_t m_positionEpoch = 0;    // held frames of a later epoch show the current position
  int64_t m_pendingTargetNs = -1;  // start of the frame the last seek went to

  mutable std::mutex m_seekLock;
  SeekCheck m_seek;
  QTimer* m_seekWatchdog = nullptr;
  uint64_t m_pendingStepSerial = 0;  // a correcting step waiting for the end of a preroll
  int64_t m_pendingStepFrames = 0;

  BackStepCache m_keptFrames;
  // Frames the next step back that has to decode keeps: few for a lone step back, so that it
  // costs little more than a seek, doubling while the steps back go on.
  int m_nextBackRunFrames = BackStepCache::FirstRunFrames;
  std::atomic<int64_t> m_pipelineFrame{-1};  // index of the last frame the pipeline delivered
  std::atomic<int64_t> m_keptShown{-1};      // index of the kept frame shown, -1 for none

  std::unique_ptr<LookBehindDecoder> m_lookBehind;  // made at its first job
  QTimer* m_lookBehindTimer = nullptr;
  bool m_lookBehindIdle = true;
  uint64_t m_lookBehindSerial = 0;  // names the job whose frames may be kept
  int m_lookBehindRetries = 0;
  struct LookBehindShown {
    uint64_t heldSerial = 0;  // the frame shown when the job started, which its frames precede
    int64_t shiftNs = 0;      // stream time minus timestamp, in the segment it was shown in
    int64_t index = -1;
    int64_t first = -1;       // the first frame it decodes
    bool flipped = false;
  } m_lookBehindShown;
  bool m_lookBehindRunning = false;   // a job was started and has not delivered yet
  int64_t m_lookBehindAwaited = -1;   // the frame a step back waits for from the job, -1: none
  QTimer* m_lookBehindAwaitTimer = nullptr;
  QElapsedTimer m_lookBehindAwaitClock;    // since the move began to wait
  uint64_t m_lookBehindAwaitProgress = 0;  // the job's progress at the last check
};
