// The clips the seek and step benchmarks share, made once with ffmpeg into the benchmark media
// folder and reused: 60 s of 1920x1080 H.264 with 10 s GOPs, and two 4K clips as phones make them.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline bool runQuiet(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A clip made once with ffmpeg into the folder and reused; empty on failure.
inline QString generatedClip(const QString& folder, const QString& name,
                             const QStringList& ffmpegArgs) {
  QDir().mkpath(folder);
  const QString clip = folder + "/" + name;
  if (QFileInfo::exists(clip)) return clip;
  const QString partial = folder + "/.partial-" + name;
  std::fprintf(stderr, "generating %s (once)...\n", qPrintable(clip));
  const bool ok = runQuiet("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin",
                                                 "-y"} +
                                         ffmpegArgs + QStringList{partial});
  if (!ok || !QFile::rename(partial, clip)) return {};
  return clip;
}

// Path of the 60 s 1080p clip, generated when missing; empty on failure.
inline QString longGopClip(const QString& folder) {
  return generatedClip(
      folder, "seek_1080p_gop10s.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=60", "-c:v", "libx264",
       "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "250", "-keyint_min", "250", "-bf", "2",
       "-x264-params", "scenecut=0", "-f", "mp4"});
}

// 10 s of 3840x2160 H.264 at 30 fps with 2 s groups of pictures, as a camera or a phone records
// it (High profile, B-frames), with AAC sound.
inline QString uhdH264Clip(const QString& folder) {
  return generatedClip(
      folder, "uhd_h264_30fps.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=10", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
       "yuv420p", "-g", "60", "-bf", "2", "-c:a", "aac", "-shortest", "-f", "mp4"});
}

// 10 s of 3840x2160 10-bit HEVC at 29.97 fps with 1 s groups of pictures, BT.2020 with the HLG
// transfer, tagged hvc1 in MP4 with AAC sound: what phones record by default.
inline QString uhdHevc10Clip(const QString& folder) {
  return generatedClip(
      folder, "uhd_hevc10_hlg_29.97fps.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30000/1001:duration=10", "-f", "lavfi",
       "-i", "sine=frequency=440:duration=10", "-c:v", "libx265", "-preset", "ultrafast",
       "-pix_fmt", "yuv420p10le", "-x265-params", "keyint=30:min-keyint=30:log-level=error",
       "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc",
       "-tag:v", "hvc1", "-c:a", "aac", "-shortest", "-f", "mp4"});
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace bench
