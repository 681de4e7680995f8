// The media layer's logging category (GStreamer errors with their debug text, refused elements,
// caught exceptions).
#pragma once

#include "core/Log.h"

Q_DECLARE_LOGGING_CATEGORY(lcMedia)
