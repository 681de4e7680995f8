// Decoded video of any layout to the 24-bit BGR pictures the program holds, keeps and saves.
// The playback pipeline and the look-behind decoder both convert through this, so that a frame
// decoded twice comes out identical to the byte.
#pragma once

#include <gst/gst.h>

#include "media/GstRef.h"

// A bin with a "sink" pad taking decoded video and a "src" pad giving BGR at the same size.
// threads: 0 for as many threads as processors, 1 to convert on the streaming thread itself
// (the pixels do not depend on it). Empty, with a log line, when an element is missing.
GstRef<GstElement> MakeFrameConverter(const char* name, unsigned threads);
