// Decoded video of any layout to the 24-bit BGR pictures the program holds, keeps and saves.
// The playback pipeline and the look-behind decoder both convert through this, so that a frame
// decoded twice comes out identical to the byte.
//
// The colours follow the stream's own description (matrix, range, chroma siting; BT.709 for HD
// and BT.601 for SD when untagged), and HDR video (PQ, HLG) is tone-mapped into SDR: see
// px_colour.h. A pipeline whose frames must match the playback pipeline's also needs
// WatchDemuxedColour (ContainerColour.h) on itself.
#pragma once

#include <gst/gst.h>

#include "media/GstRef.h"

// A bin with a "sink" pad taking decoded video and a "src" pad giving BGR at the same size.
// threads: 0 for as many threads as processors, 1 to convert on the streaming thread itself
// (the pixels do not depend on it). Empty, with a log line, when an element is missing.
GstRef<GstElement> MakeFrameConverter(const char* name, unsigned threads);
