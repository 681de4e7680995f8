// The media framework's process-wide set-up. Only media/ and the program's entry include this.
#pragma once

#include <QString>
#include <functional>

// Initialises GStreamer once for the process and registers the program's own elements.
void EnsureGstInitialised();

// Starts that set-up, and the loading of the video decoders' module, on a thread of their own,
// so that they overlap the building of the window instead of following it: together they cost
// a command line's first picture well over 100 ms. Whatever needs the framework waits for the
// set-up as before. Called once, first thing in main(). `ready`, when given, is called on that
// thread as soon as the set-up is done (on a first run the framework builds its plugin registry
// first, which takes seconds), before the decoders' module is loaded.
void StartMediaFrameworkEarly(std::function<void()> ready = nullptr);
// Waits for that set-up to end, on the thread that started it, before the program's own objects
// are destroyed. Does nothing when it was never started or has been waited for.
void FinishMediaFrameworkStart();

// "major.minor.micro" of the GStreamer library in use.
QString GstVersionText();
bool GstVersionAtLeast(unsigned major, unsigned minor);
