#include "core/sources/FrameRateFromStamps.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double NsPerSecond = 1e9;
constexpr double Millisecond = 1e6;
// Timestamps rounded to whole milliseconds (ASF, Matroska, FLV) stray up to this far from a
// regular grid; farther means the frames do not come at one rate.
constexpr double RegularToleranceNs = 1.5 * Millisecond;
// Stamps closer than this are the same frame seen twice.
constexpr int64_t SameStampNs = 50'000;
constexpr int MinimumStamps = 4;

constexpr FrameRate StandardRates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                       {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

double frameLengthNs(FrameRate rate) { return NsPerSecond * double(rate.den) / double(rate.num); }

QString rateText(FrameRate rate) { return QStringLiteral("%1/%2").arg(rate.num).arg(rate.den); }

QString msText(double ns) {
  return QString::number(ns / Millisecond, 'f', 3) + QStringLiteral(" ms");
}

}  // namespace

FrameRate SnapFrameRate(double frameNs) {
  const FrameRate* best = nullptr;
  double bestError = Millisecond;
  for (const FrameRate& standard : StandardRates) {
    const double error = std::abs(frameLengthNs(standard) - frameNs);
    if (error <= bestError) {
      best = &standard;
      bestError = error;
    }
  }
  if (best) return *best;
  if (frameNs <= 0) return {0, 1};
  // Thousandths of a frame a second are finer than any timestamp can tell apart.
  const int64_t num = std::llround(NsPerSecond * 1000 / frameNs);
  if (num <= 0) return {0, 1};
  const int64_t divisor = std::gcd(num, int64_t(1000));
  return {num / divisor, 1000 / divisor};
}

FrameRateDecision DecideFrameRate(FrameRate caps, std::vector<int64_t> stampsNs) {
  const bool capsValid = caps.num > 0 && caps.den > 0;
  if (!capsValid) caps = {0, 1};
  std::sort(stampsNs.begin(), stampsNs.end());
  std::vector<int64_t> stamps;
  for (const int64_t stamp : stampsNs)
    if (stamp >= 0 && (stamps.empty() || stamp - stamps.back() >= SameStampNs))
      stamps.push_back(stamp);

  if (int(stamps.size()) < MinimumStamps)
    return {caps, false,
            capsValid ? QStringLiteral("the caps' rate %1 (too few timestamps to check it)")
                            .arg(rateText(caps))
                      : QStringLiteral("no rate in the caps and too few timestamps")};

  std::vector<double> intervals;
  for (size_t i = 1; i < stamps.size(); ++i) intervals.push_back(double(stamps[i] - stamps[i - 1]));
  const double count = double(intervals.size());
  const double meanNs = double(stamps.back() - stamps.front()) / count;
  const bool regular = std::all_of(intervals.begin(), intervals.end(), [&](double interval) {
    return std::abs(interval - meanNs) <= RegularToleranceNs;
  });

  if (regular) {
    // Rounded timestamps put each end of the span off by up to a millisecond: the mean is only
    // that exact.
    if (capsValid && std::abs(frameLengthNs(caps) - meanNs) <= RegularToleranceNs / count + 1000)
      return {
          caps, false,
          QStringLiteral("the caps' rate %1, which the timestamps confirm").arg(rateText(caps))};
    const FrameRate rate = SnapFrameRate(meanNs);
    const QString why = capsValid ? QStringLiteral("the caps state %1, but").arg(rateText(caps))
                                  : QStringLiteral("the caps state no rate;");
    return {rate, true,
            QStringLiteral("%1 from the timestamps (%2 the frame): %3 the first %4 frames come "
                           "every %5")
                .arg(rateText(rate), msText(meanNs), why)
                .arg(stamps.size())
                .arg(msText(meanNs))};
  }

  // A variable rate: the grid must be as fine as the closest frames, or two of them would share
  // a slot (and a name). A few stray intervals (a repeated or late frame) do not set it.
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  const double closestNs = sorted[sorted.size() / 10];
  if (capsValid && closestNs >= frameLengthNs(caps) - Millisecond)
    return {caps, false,
            QStringLiteral("the caps' rate %1 (variable rate; no frames closer than its grid)")
                .arg(rateText(caps))};
  const FrameRate rate = SnapFrameRate(closestNs);
  return {rate, true,
          QStringLiteral("%1 from the timestamps: a variable rate whose closest frames come every "
                         "%2 (the caps state %3)")
              .arg(rateText(rate), msText(closestNs),
                   capsValid ? rateText(caps) : QStringLiteral("no rate"))};
}
