// The frame source for a live capture device: a webcam, a capture card or a DV camcorder. The
// graph keeps running; a camcorder's tape is driven through its transport and read through its
// timecode reader, and a shuttle brings it to a typed timecode.
#pragma once

#include <functional>
#include <memory>

#include "core/devices/CaptureDevice.h"
#include "core/sources/GrabUnit.h"

class GraphModule;

// How many times in a row the shuttle must find the tape on its target before it ends.
extern int32_t TapeSeekCountdown;

class TGrabCapture : public TGrab {
 public:
  // Opens the device through the list; a device that cannot be found leaves the source without
  // one, and Render then fails.
  TGrabCapture(const CaptureDeviceEntry& device, CaptureDeviceList* devices, GraphModule& dm);
  ~TGrabCapture() override;  // stops the tape and the graph, detaches the video window

  SourceKind Kind() const override { return SourceKind::Capture; }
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
  void ReculeLow() override;
  void ReculeMedium() override;
  void ReculeHigh() override;
  void Play() override;
  void Pause() override;
  void Stop() override;

  // What the graph runs when the device goes away (the window empties itself).
  void SetDeviceLostHandler(std::function<void()> handler);
  // The device's input routing, controls, formats and tuner, for the settings menu; null when
  // it has none.
  CaptureSettings* Settings() { return m_device ? m_device->Settings() : nullptr; }
  // Stops the graph and takes it apart, the video window hidden and detached, before a settings
  // dialog; Render builds it again.
  void TakeGraphApart();
  // Stops the live stream (the settings menu leaves the device idle while it is open). Each
  // stop lets the device take what it refused while streaming (CaptureSettings::ApplyDeferred).
  void StopGraph();

  QString DeviceName;
  bool HasTransport = false;
  bool HasTimecodeReader = false;
  bool TapeSeekPending = false;
  TTimecode TapeTarget;
  std::function<void()> DeviceLostHandler;
  int32_t TransportMode = 0;  // the deck's mode at the last tape reading

 private:
  void readPosition(TGrabPosition* position);
  void shuttleStep(const TTimecode& now);
  void setMode(int mode);
  int modeNow();
  // A tape deck whose tape stands or winds (and so sends no picture), as it last answered.
  bool tapeStanding();
  bool waitForFirstFrame();
  void applyDeferredSettings();

  GraphModule& m_dm;
  std::unique_ptr<CaptureDevice> m_device;
  TapeTransport* m_transport = nullptr;
  TimecodeReader* m_timecodeReader = nullptr;
  VideoWindow* m_videoWindow = nullptr;
  std::function<void()> m_previousDeviceLost;
  bool m_deviceLostInstalled = false;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class TGrabCapturePosition : public TGrabPosition {
 public:
  std::unique_ptr<TGrabPosition> Clone() const override {
    return std::make_unique<TGrabCapturePosition>(*this);
  }
  // The text set last; when none, the clock's time with hundredths (hh:mm:ss:zz).
  QString GetText() const override;
  void SetText(const QString& text) override { Text = text; }
  int64_t GetProgress() const override { return 0; }
  void SetProgress(int64_t) override {}

  QString Text;
};

// The tape reading of a binary-coded decimal timecode count: "1:23:45:12" for 0x01234512; a
// digit pair holding a hexadecimal letter reads as 0.
QString TapeTimecodeText(uint32_t bcdCount, TTimecode* code = nullptr);
// The shuttle's target from a typed timecode, read from its end: frames are the last two
// characters, seconds and minutes the pairs before them, hours whatever stands in front.
TTimecode ParseTapeTarget(const QString& text);
