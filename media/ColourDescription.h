// What decoded video's caps say of its colours, with the usual defaults for what they leave out:
// BT.709 for HD and BT.601 for SD, limited range, chroma sited as MPEG sites it, SDR.
#pragma once

#include <gst/gst.h>

#include <optional>

#include "media/ColourRows.h"

// How to convert video of `caps` (fixed caps of decoded video); nothing when its sample layout is
// not one ColourRows reads (it then needs a generic converter in front).
std::optional<ColourRecipe> RecipeForCaps(const GstCaps* caps);

// Whether `caps` describe HDR video: a PQ or HLG transfer, which is tone-mapped into SDR.
bool IsHdrVideo(const GstCaps* caps);

// The raw formats ColourRows reads, for caps ("{ I420, YV12, ... }").
const char* ConvertedFormats();
