/*
 * Defines the media logging category, shown from warnings up by default.
 */
#include "media/MediaLog.h"

Q_LOGGING_CATEGORY(lcMedia, "pictorel.media", QtWarningMsg)
