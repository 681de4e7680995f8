// Repairs what a demuxer says wrongly of a video stream's colours before the decoder believes
// it (a decoder takes the container's colour description over the stream's own).
//
// GStreamer 1.22's MP4/QuickTime demuxer reads the full-range flag of an 'nclx' colour box from
// the wrong byte, so that full-range video (as phones and ffmpeg write it) is declared limited
// and comes out washed-out and clipped. The range it states is therefore dropped, and the decoder
// takes the range from the video stream itself.
#pragma once

#include <gst/gst.h>

// Watches every MP4/QuickTime demuxer created anywhere inside `bin` from now on (the playback
// pipeline, or any other pipeline whose frames must match it).
void WatchDemuxedColour(GstBin* bin);
