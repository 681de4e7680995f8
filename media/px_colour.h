// The colour converter of the program's own: decoded Y'CbCr video to 24-bit BGR, following the
// stream's colour description exactly (ColourDescription, ColourRows), HDR video tone-mapped to
// SDR. BGR passes through untouched. Registered as the element "pxcolour", with the property
// "n-threads" (0: as many as processors); the pixels never depend on it.
#pragma once

// Registers the element type with the running GStreamer (once; later calls do nothing).
void RegisterColourElement();
