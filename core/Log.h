// Diagnostics: what a layer catches is logged, never dropped. Nothing here reaches the user's
// screen; turn the categories on with QT_LOGGING_RULES (see the README).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

// Logs the exception being handled (call it inside a catch block) under `category`, saying
// where it was caught.
void LogCaughtException(const QLoggingCategory& (*category)(), const char* where);
