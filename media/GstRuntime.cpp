#include "media/GstRuntime.h"

#include <gst/gst.h>

#include <mutex>
#include <thread>

#include "core/sources/TimingTrace.h"
#include "media/FrameMemory.h"
#include "media/GstRef.h"
#include "media/devices/px_discsrc.h"
#include "media/px_superposer.h"
#include "media/reader/px_filesrc.h"

namespace {

// The OpenAL sink of GStreamer 1.22 loses a copy of its caps at every caps query that carries a
// filter: some 40 KB each time a video is loaded, for as long as the program runs. The automatic
// audio output picks it wherever OpenAL finds a device and no ALSA or PulseAudio sink is
// installed, so it is kept out of the automatic choice (it can still be named).
void keepLeakingSinksOutOfAutomaticChoice() {
  const auto openal = GstRef<GstElementFactory>::adopt(gst_element_factory_find("openalsink"));
  if (openal) gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(openal.get()), GST_RANK_NONE);
}

}  // namespace

void EnsureGstInitialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    TraceMark("media framework starts");
    gst_init(nullptr, nullptr);
    keepLeakingSinksOutOfAutomaticChoice();
    InstallFrameMemoryAllocator();
    RegisterSuperposerElement();
    RegisterDiscSourceElement();
    RegisterFileSourceElement();
    TraceMark("media framework ready (registry)");
  });
}

namespace {

// Joined when the program ends, so that no loading thread outlives the framework's users.
struct EarlyStart {
  std::thread thread;
  ~EarlyStart() {
    if (thread.joinable()) thread.join();
  }
};

EarlyStart& earlyStart() {
  static EarlyStart start;
  return start;
}

}  // namespace

void StartMediaFrameworkEarly(std::function<void()> ready) {
  EarlyStart& start = earlyStart();
  if (start.thread.joinable()) return;
  start.thread = std::thread([ready = std::move(ready)] {
    EnsureGstInitialised();
    if (ready) ready();
    // The module of the decoders nearly every video needs; the slowest to load, since it
    // registers every codec it knows. A machine without it is told so by the start-up checks.
    const auto decoders = GstRef<GstObject>::adopt(GST_OBJECT(gst_plugin_load_by_name("libav")));
    TraceMark("decoders' module loaded");
  });
}

void FinishMediaFrameworkStart() {
  EarlyStart& start = earlyStart();
  if (start.thread.joinable()) start.thread.join();
}

QString GstVersionText() {
  EnsureGstInitialised();
  guint major = 0, minor = 0, micro = 0, nano = 0;
  gst_version(&major, &minor, &micro, &nano);
  return QString::asprintf("%u.%u.%u", major, minor, micro);
}

bool GstVersionAtLeast(unsigned major, unsigned minor) {
  EnsureGstInitialised();
  guint ma = 0, mi = 0, micro = 0, nano = 0;
  gst_version(&ma, &mi, &micro, &nano);
  return ma > major || (ma == major && mi >= minor);
}
