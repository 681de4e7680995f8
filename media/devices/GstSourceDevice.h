// What the pipeline needs of a capture device: the element that gives its stream. Every device
// of the media layer, real or simulated, implements it beside the core's CaptureDevice.
#pragma once

#include "media/GstRef.h"

class GstSourceDevice {
 public:
  virtual ~GstSourceDevice() = default;
  // A new element whose one source pad gives the device's stream: raw video, MJPEG or DV.
  // Empty when the device cannot give one now.
  virtual GstRef<GstElement> CreateSourceElement() = 0;
};
