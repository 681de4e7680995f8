// The media framework's process-wide set-up. Only media/ and the program's entry include this.
#pragma once

#include <QString>

// Initialises GStreamer once for the process and registers the program's own elements.
void EnsureGstInitialised();

// Starts that set-up, and the loading of the video decoders' module, on a thread of their own,
// so that they overlap the building of the window instead of following it: together they cost
// a command line's first picture well over 100 ms. Whatever needs the framework waits for the
// set-up as before. Called once, first thing in main().
void StartMediaFrameworkEarly();

// "major.minor.micro" of the GStreamer library in use.
QString GstVersionText();
bool GstVersionAtLeast(unsigned major, unsigned minor);
