// The frame source for a video disc (SVCD, VCD or DVD) in a drive or a disc image: its tracks,
// one at a time, played through the graph module's pipeline exactly like a video file.
#pragma once

#include <memory>

#include "core/devices/DiscDrive.h"
#include "core/devices/DiscLayout.h"
#include "core/sources/GrabFile.h"

class GraphModule;

class TgrabCD : public TGrab {
 public:
  // `drive` names the disc (a device or image path); `disc` is what was read from it, null when
  // nothing could be read. The volume argument is not used. Never fails: a disc without tracks
  // leaves Track at 0, and Render then fails with RenderMediaFailed.
  TgrabCD(const QString& drive, std::unique_ptr<DiscVolume> disc, int volume, GraphModule& dm);
  ~TgrabCD() override;

  SourceKind Kind() const override { return SourceKind::Disc; }
  int GetState() override;
  int GetVolume() override;
  void SetVolume(int volume) override;
  void GetDuration(TGrabPosition& position) override;
  void GetPosition(TGrabPosition& position) override;
  // Changes track first when the position names another one, then seeks within the track.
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
  // Next / previous track from its start; at the last (first) track that track restarts.
  bool AvanceTrack() override;
  bool ReculeTrack() override;

  int32_t Track = 0;  // 1-based; 0 when the disc has no track
  QString Drive;      // the device or image path the disc was read from
  int64_t Duration = 0;
  QString TrackPath;    // TrackFolder + the track's file name
  QString TrackFolder;  // the folder of the tracks on the disc, with a trailing "/"
  QStringList Tracks;

 private:
  // Plays track `number` (1-based) from the remembered window; false when this source was
  // destroyed meanwhile. The result of the render is not looked at.
  bool renderTrack(int32_t number);
  bool changeTrack(int32_t number);

  GraphModule& m_dm;
  std::unique_ptr<DiscVolume> m_disc;
  QString m_trackFolderOnDisc;
  // Plays the current track: the file source's pipeline logic over the track's location.
  std::unique_ptr<TgrabFile> m_player;
  VideoWindow* m_videoWindow = nullptr;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class TGrabCDPosition : public TGrabPosition {
 public:
  std::unique_ptr<TGrabPosition> Clone() const override {
    return std::make_unique<TGrabCDPosition>(*this);
  }
  // "0:01:05:12 (Track 02)".
  QString GetText() const override;
  // The typed form of GetText; without the track part, the frames read as 0 and the track as
  // whatever the rest holds past its sixth character.
  void SetText(const QString& text) override;
  int64_t GetProgress() const override;
  void SetProgress(int64_t progress) override;
  int64_t PlayTime() const override { return Time; }
  void SetPlayTime(int64_t time) override { Time = time; }
  int64_t PlayDuration() const override { return Duration; }
  int32_t PlayTrack() const override { return Track; }
  void SetPlayTrack(int32_t track) override { Track = track; }

  int32_t Track = 0;
  int64_t Duration = 0;
  int64_t Time = 0;

 private:
  // The track's exact rate, as the file source counts its frames.
  FrameRate rate() const;
};
