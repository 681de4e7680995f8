// The file element: a random-access source like the framework's own file source, whose reads
// are made by a file reader process (RemoteFile), so that a file that stops answering fails
// the load or the playback instead of holding the program. It answers "file" URIs ahead of the
// framework's file source, and takes a "location" as that one does.
//
// Registered as "pxfilesrc" by EnsureGstInitialised when the reader program is there.
#pragma once

#include <gst/gst.h>

// Registers the element (call once, after gst_init); false when files are read in-process.
bool RegisterFileSourceElement();

// A source element for a file given by "location": the program's own when registered, the
// framework's otherwise.
GstElement* MakeFileSource(const char* name);
