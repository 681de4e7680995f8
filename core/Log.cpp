#include "core/Log.h"

#include <exception>

Q_LOGGING_CATEGORY(lcCore, "pictorel.core")

void LogCaughtException(const QLoggingCategory& (*category)(), const char* where) {
  try {
    throw;
  } catch (const std::exception& error) {
    qCWarning(category) << where << "failed:" << error.what();
  } catch (...) {
    qCWarning(category) << where << "failed with an unknown exception";
  }
}
