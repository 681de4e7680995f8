// The window layer's logging category.
#pragma once

#include "core/Log.h"

Q_DECLARE_LOGGING_CATEGORY(lcUi)
