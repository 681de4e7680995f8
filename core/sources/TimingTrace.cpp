#include "core/sources/TimingTrace.h"

#include <QLoggingCategory>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(timingTrace, "pictorel.timing", QtWarningMsg)

double monotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The process's start on the same clock as monotonicMs: field 22 of /proc/self/stat counts clock
// ticks since boot, and CLOCK_MONOTONIC counts from boot too (less suspended time, which does not
// happen within one short run). -1 when unreadable.
double processStartMs() {
  FILE* stat = std::fopen("/proc/self/stat", "r");
  if (!stat) return -1;
  char text[1024] = {};
  const size_t read = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[read] = 0;
  // The command name (field 2) may hold spaces: count fields after its closing parenthesis.
  const char* p = std::strrchr(text, ')');
  if (!p) return -1;
  unsigned long long ticks = 0;
  int field = 2;
  for (; *p && field < 22; ++p)
    if (*p == ' ') ++field;
  if (std::sscanf(p, "%llu", &ticks) != 1) return -1;
  return double(ticks) * 1e3 / double(::sysconf(_SC_CLK_TCK));
}

}  // namespace

void TraceMark(const char* what) {
  if (!timingTrace().isDebugEnabled()) return;
  static std::mutex lock;
  static const double start = processStartMs();
  static double previous = start;
  std::lock_guard guard(lock);
  const double now = monotonicMs();
  qCDebug(timingTrace, "%8.1f ms  (+%6.1f)  %s", start >= 0 ? now - start : 0.0,
          start >= 0 ? now - previous : 0.0, what);
  previous = now;
}
