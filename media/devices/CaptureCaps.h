// Capture formats and the caps that stand for them: the formats a device's caps offer, one per
// pixel format, size and rate, and the caps that ask a device for one of them.
#pragma once

#include <gst/gst.h>

#include <QList>

#include "core/devices/CaptureSettings.h"
#include "media/GstRef.h"

// Raw formats by their GStreamer names ("YUY2"), "MJPG" for image/jpeg, "DV" for video/x-dv.
// Sizes and rates given as ranges are left out (no device lists them so).
QList<CaptureFormat> FormatsOfCaps(const GstCaps* caps);
GstRef<GstCaps> CapsOfFormat(const CaptureFormat& format);
