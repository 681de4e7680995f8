// Program-wide flags shared by the window, the sources and the streaming threads.
#pragma once

#include <atomic>
#include <cstdint>

// The rendered media has an audio stream linked to the audio branch.
extern std::atomic<bool> HasAudio;
// A file, disc or capture source has been rendered successfully.
extern std::atomic<bool> SourceReady;
// Shared stop request: Escape, the scene button, the end of a scene scan.
extern std::atomic<bool> StopRequested;
// The user acknowledged the error panel.
extern std::atomic<bool> ErrorPanelClosed;
// Counts the Abort command's requests (Escape, closing): a wait remembers the count when it starts
// and ends when it changes, whatever the flags above say.
extern std::atomic<uint64_t> AbortCount;
