/*
 * Defines the core category (warnings and up shown by default) and logs caught exceptions at info
 * level.
 */
#include "core/Log.h"

#include <exception>

Q_LOGGING_CATEGORY(lcCore, "pictorel.core", QtWarningMsg)

void LogCaughtException(const QLoggingCategory& (*category)(), const char* where) {
  try {
    // Rethrows the exception being handled to learn its type; called outside a catch block this
    // terminates.
    throw;
  } catch (const std::exception& error) {
    qCInfo(category) << where << "failed:" << error.what();
  } catch (...) {
    qCInfo(category) << where << "failed with an unknown exception";
  }
}
