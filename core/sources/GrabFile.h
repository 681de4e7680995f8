// The frame source for one video file, played through the graph module's pipeline.
#pragma once

#include <memory>

#include "core/sources/GrabUnit.h"

struct FrameArrivals;

class GraphModule;

class TgrabFile : public TGrab {
 public:
  // Never fails: an unreadable header only leaves VideoCodec empty and CanDetectScenes false.
  TgrabFile(const QString& path, GraphModule& dm);
  ~TgrabFile() override;  // stops the pipeline, detaches the video window

  SourceKind Kind() const override { return SourceKind::File; }
  int GetState() override;
  int GetVolume() override;
  void SetVolume(int volume) override;
  void GetDuration(TGrabPosition& position) override;
  void GetPosition(TGrabPosition& position) override;
  void SetPosition(TGrabPosition& position, bool wait) override;
  uint8_t Render(VideoWindow* window) override;
  void GrabFrame(Bitmap& bitmap, TGrabPosition* framePosition = nullptr) override;
  void AvanceLow() override;
  void AvanceMedium() override;
  void AvanceHigh() override;
  void AvanceEnd() override;
  void ReculeLow() override;
  void ReculeMedium() override;
  void ReculeHigh() override;
  void ReculeHome() override;
  void Play() override;
  void Pause() override;
  bool AvanceTrack() override;
  bool ReculeTrack() override;

  QString VideoCodec;
  int64_t Duration = 0;
  QString FileName;
  bool CanDetectScenes = false;

 private:
  void codecCheck();
  // Duration, rate and frame length as the graph knows them now.
  void readTimeline();
  void moveTo(int64_t target);
  // False when the source is gone or could not be loaded again (logged).
  bool reachBackFor(int64_t target);
  int64_t currentFrame();
  int64_t frameTarget(int64_t frame) const;
  bool waitForFrame(std::atomic<bool> FrameArrivals::*flag);
  bool sceneMove(bool next);

  GraphModule& m_dm;
  VideoWindow* m_videoWindow = nullptr;
  // Expires with this object: a wait that outlives it (the window closed meanwhile) sees that.
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class TGrabFilePosition : public TGrabPosition {
 public:
  std::unique_ptr<TGrabPosition> Clone() const override {
    return std::make_unique<TGrabFilePosition>(*this);
  }
  TGrabFilePosition(TgrabFile* source, int64_t time);

  QString GetText() const override;
  void SetText(const QString& text) override;
  int64_t GetProgress() const override;
  void SetProgress(int64_t progress) override;
  int64_t PlayTime() const override { return Time; }
  void SetPlayTime(int64_t time) override { Time = time; }
  int64_t PlayDuration() const override { return Duration; }

  int64_t Time = 0;
  int64_t Duration = 0;

 private:
  FrameRate rate() const;
};
