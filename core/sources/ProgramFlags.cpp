/*
 * Defines the shared flags; stop requested and error panel closed start true.
 */
#include "core/sources/ProgramFlags.h"

std::atomic<bool> HasAudio{false};
std::atomic<bool> SourceReady{false};
std::atomic<bool> StopRequested{true};
std::atomic<bool> ErrorPanelClosed{true};
std::atomic<uint64_t> AbortCount{0};
