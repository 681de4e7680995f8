// The disc track element: a random-access source that reads one file of a video disc sector by
// sector (Mode 2 Form 2 user data for VCD and SVCD tracks, 2,048-byte sectors otherwise) and
// reports the file's size, so that the demuxer can seek in it as in a file.
//
// Registered as "pxdiscsrc" by EnsureGstInitialised; uridecodebin picks it for locations of the
// "pictoreldisc" scheme, which DiscTrackLocation builds.
#pragma once

#include <QString>

inline constexpr const char* DiscTrackScheme = "pictoreldisc";

// Registers the element type with the running GStreamer (call once, after gst_init).
void RegisterDiscSourceElement();

// The location of the file `folder`/`name` of the disc at `disc` (a device or image path).
QString DiscTrackLocation(const QString& disc, const QString& folder, const QString& name);
// Whether `location` is one DiscTrackLocation built.
bool IsDiscTrackLocation(const QString& location);
