#include "media/devices/SimulatedDevices.h"

#include <gst/app/gstappsrc.h>

#include <QDateTime>
#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <thread>

#include "media/GstRef.h"
#include "media/MediaLog.h"
#include "media/devices/AvcDeck.h"
#include "media/devices/FramePainter.h"
#include "media/devices/GstSourceDevice.h"
#include "media/devices/SimulatedCamera.h"

const QString SimulatedDeviceSet::CameraName = QStringLiteral("Simulated camera");
const QString SimulatedDeviceSet::CamcorderName = QStringLiteral("Simulated DV camcorder");

namespace {

const QString CameraId = QStringLiteral("simulated:camera");
const QString CamcorderId = QStringLiteral("simulated:camcorder");
constexpr uint64_t SimulatedCamcorderGuid = 0x0080880000c0ffeeULL;
// A FireWire disk, plugged in and out to reset the bus.
constexpr uint64_t SimulatedDiskGuid = 0x0030e00000000042ULL;

// What a simulated stream paints into each frame, on its streaming thread.
struct StreamPainter {
  std::function<void(const PaintTarget&)> paint;
  std::shared_ptr<std::atomic<bool>> unplugged;
  // Null for a source that always sends; otherwise whether it sends now (a deck sends nothing
  // while its tape stands or winds).
  std::function<bool()> sending;
  bool failed = false;
};

GstPadProbeReturn paintFrame(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* painter = static_cast<StreamPainter*>(data);
  if (painter->failed) return GST_PAD_PROBE_DROP;
  if (painter->unplugged->load()) {
    // What a device that disappears does: its source reports the resource gone.
    painter->failed = true;
    GstElement* source = GST_ELEMENT(GST_PAD_PARENT(pad));
    GST_ELEMENT_ERROR(source, RESOURCE, NOT_FOUND, ("The device was unplugged."), (nullptr));
    return GST_PAD_PROBE_DROP;
  }
  if (painter->sending && !painter->sending()) return GST_PAD_PROBE_DROP;
  GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  auto caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad));
  GstStructure* format = caps ? gst_caps_get_structure(caps.get(), 0) : nullptr;
  int width = 0, height = 0;
  if (!format || !gst_structure_get_int(format, "width", &width) ||
      !gst_structure_get_int(format, "height", &height))
    return GST_PAD_PROBE_OK;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_PAD_PROBE_OK;
  const int stride = width * 4;
  if (map.size >= size_t(stride) * size_t(height))
    painter->paint(PaintTarget{map.data, width, height, stride});
  gst_buffer_unmap(buffer, &map);
  return GST_PAD_PROBE_OK;
}

GstRef<GstElement> owned(GstElement* made) { return GstRef<GstElement>::adoptFloating(made); }

// A live test source of the given size and rate in BGRx whose every frame `paint` draws; with
// `jpeg`, the painted frames leave it encoded as MJPEG, as many webcams send them.
GstRef<GstElement> makePaintedSource(const char* name, int width, int height, int fps,
                                     std::unique_ptr<StreamPainter> painter, bool jpeg = false,
                                     int fpsDenominator = 1) {
  GstRef<GstElement> bin = owned(gst_bin_new(name));
  const GstRef<GstElement> sourceRef = owned(gst_element_factory_make("videotestsrc", nullptr));
  const GstRef<GstElement> filterRef = owned(gst_element_factory_make("capsfilter", nullptr));
  if (!bin || !sourceRef || !filterRef) return {};
  GstElement* source = sourceRef.get();
  GstElement* filter = filterRef.get();
  g_object_set(source, "is-live", TRUE, "pattern", 2 /* black */, nullptr);
  auto caps = GstRef<GstCaps>::adopt(
      gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                          width, "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, fps,
                          fpsDenominator, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr));
  g_object_set(filter, "caps", caps.get(), nullptr);
  if (!gst_bin_add(GST_BIN(bin.get()), source) || !gst_bin_add(GST_BIN(bin.get()), filter) ||
      !gst_element_link(source, filter)) {
    qCWarning(lcMedia) << "cannot build the simulated source" << name;
    return {};
  }
  GstElement* last = filter;
  if (jpeg) {
    const GstRef<GstElement> convertRef = owned(gst_element_factory_make("videoconvert", nullptr));
    const GstRef<GstElement> encoderRef = owned(gst_element_factory_make("jpegenc", nullptr));
    if (!convertRef || !encoderRef || !gst_bin_add(GST_BIN(bin.get()), convertRef.get()) ||
        !gst_bin_add(GST_BIN(bin.get()), encoderRef.get()) ||
        !gst_element_link_many(filter, convertRef.get(), encoderRef.get(), nullptr)) {
      qCWarning(lcMedia) << "cannot build the simulated MJPEG source" << name
                         << "(is the jpegenc element installed?)";
      return {};
    }
    last = encoderRef.get();
  }
  auto sourcePad = GstRef<GstPad>::adopt(gst_element_get_static_pad(source, "src"));
  gst_pad_add_probe(sourcePad.get(), GST_PAD_PROBE_TYPE_BUFFER, &paintFrame, painter.release(),
                    [](gpointer data) { delete static_cast<StreamPainter*>(data); });
  auto lastPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(last, "src"));
  gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", lastPad.get()));
  return bin;
}

class SimulatedCamera : public CaptureDevice, public GstSourceDevice {
 public:
  SimulatedCamera(std::shared_ptr<std::atomic<bool>> unplugged,
                  std::shared_ptr<SimulatedCameraState> state,
                  std::shared_ptr<const CaptureFormatStore> store)
      : m_unplugged(std::move(unplugged)),
        m_state(state),
        m_settings(std::move(state), std::move(store), CameraId) {}
  QString Name() const override { return SimulatedDeviceSet::CameraName; }
  CaptureSettings* Settings() override { return &m_settings; }

  GstRef<GstElement> CreateSourceElement() override {
    auto painter = std::make_unique<StreamPainter>();
    painter->unplugged = m_unplugged;
    auto counter = std::make_shared<int64_t>(0);
    std::shared_ptr<SimulatedCameraState> state = m_state;
    painter->paint = [counter, state](const PaintTarget& target) {
      const int64_t index = (*counter)++;
      PaintBackground(target, index);
      // Brightness lifts or lowers the picture below the band.
      ShiftLevels(target, target.height / 3, int(state->brightness.load() - 128));
      PaintFrameIndex(target, index);
      const QString now = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
      PaintText(target, now, target.height / 3 + target.height / 8);
      PaintText(target, SimulatedInputCaption(state->input.load()),
                SimulatedInputCaptionTop(target));
    };
    const CaptureFormat format = m_settings.ChosenFormat().value_or(SimulatedCameraDefaultFormat());
    return makePaintedSource("SimulatedCamera", format.width, format.height, format.rateNumerator,
                             std::move(painter), format.pixelFormat == QLatin1String("MJPG"),
                             format.rateDenominator);
  }

 private:
  std::shared_ptr<std::atomic<bool>> m_unplugged;
  std::shared_ptr<SimulatedCameraState> m_state;
  SimulatedCameraSettings m_settings;
};

// A raw PAL DV frame: 12 DIF sequences of 150 blocks of 80 bytes.
constexpr qint64 DvPalFrameBytes = 144000;

// Feeds the frame under the head of a DV file tape, one each 40 ms, as a deck sends its tape
// over the wire. Runs on the source's own streaming thread, which sleeps between frames.
struct DvFileFeeder {
  QFile file;
  std::shared_ptr<SimulatedTape> tape;
  std::shared_ptr<std::atomic<bool>> unplugged;
  std::chrono::steady_clock::time_point next;
  bool failed = false;

  static void needData(GstAppSrc* source, guint, gpointer data) {
    auto* feeder = static_cast<DvFileFeeder*>(data);
    if (feeder->failed) return;
    // The source has nothing to give until a frame is pushed, so the wait for the tape to send
    // stays here, a frame's time at a time, until the source is shut down.
    auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(GST_ELEMENT(source), "src"));
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (feeder->next < now - std::chrono::milliseconds(200)) feeder->next = now;
      std::this_thread::sleep_until(feeder->next);
      feeder->next += std::chrono::milliseconds(40);
      if (feeder->unplugged->load()) {
        feeder->failed = true;
        GST_ELEMENT_ERROR(source, RESOURCE, NOT_FOUND, ("The device was unplugged."), (nullptr));
        return;
      }
      if (TapeMode::SendsPictures(feeder->tape->Mode())) break;
      if (GST_PAD_IS_FLUSHING(pad.get())) return;
    }
    const int64_t frame = feeder->tape->Frame();
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, DvPalFrameBytes, nullptr);
    GstMapInfo map;
    bool filled = false;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
      filled =
          feeder->file.seek(frame * DvPalFrameBytes) &&
          feeder->file.read(reinterpret_cast<char*>(map.data), DvPalFrameBytes) == DvPalFrameBytes;
      gst_buffer_unmap(buffer, &map);
    }
    if (!filled) {
      gst_buffer_unref(buffer);  // never handed on
      feeder->failed = true;
      GST_ELEMENT_ERROR(source, RESOURCE, READ, ("The tape cannot be read."), (nullptr));
      return;
    }
    gst_app_src_push_buffer(source, buffer);  // takes the buffer
  }
};

// The frames a raw PAL DV file holds; 0 when it is not one.
int64_t dvFileFrames(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray header = file.read(4);
  // The header block's DSF bit says 625 lines (PAL); 525-line tapes are not simulated.
  if (header.size() < 4 || (uint8_t(header[0]) >> 5) != 0 || !(uint8_t(header[3]) & 0x80)) return 0;
  return file.size() / DvPalFrameBytes;
}

GstRef<GstElement> makeDvFileSource(const QString& path, std::shared_ptr<SimulatedTape> tape,
                                    std::shared_ptr<std::atomic<bool>> unplugged) {
  auto feeder = std::make_unique<DvFileFeeder>();
  feeder->file.setFileName(path);
  if (!feeder->file.open(QIODevice::ReadOnly)) {
    qCWarning(lcMedia) << "the tape file cannot be opened:" << path;
    return {};
  }
  feeder->tape = std::move(tape);
  feeder->unplugged = std::move(unplugged);
  GstRef<GstElement> source = owned(gst_element_factory_make("appsrc", "SimulatedCamcorder"));
  if (!source) return {};
  auto caps = GstRef<GstCaps>::adopt(
      gst_caps_from_string("video/x-dv,systemstream=(boolean)true,format=(string)PAL"));
  g_object_set(source.get(), "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME,
               "caps", caps.get(), "max-bytes", guint64(DvPalFrameBytes), nullptr);
  GstAppSrcCallbacks callbacks{};
  callbacks.need_data = &DvFileFeeder::needData;
  gst_app_src_set_callbacks(GST_APP_SRC(source.get()), &callbacks, feeder.release(),
                            [](gpointer data) { delete static_cast<DvFileFeeder*>(data); });
  return source;
}

class SimulatedCamcorder : public CaptureDevice, public GstSourceDevice {
 public:
  // The transport is driven over the simulated bus, as a real deck's is over its own.
  SimulatedCamcorder(std::shared_ptr<SimulatedTape> tape,
                     std::shared_ptr<std::atomic<bool>> unplugged, QString tapeFile,
                     std::shared_ptr<firewire::AvcDeck> deck)
      : m_tape(tape),
        m_unplugged(unplugged),
        m_deck(std::move(deck)),
        m_tapeFile(std::move(tapeFile)) {}
  QString Name() const override { return SimulatedDeviceSet::CamcorderName; }
  int DeviceType() const override { return DeviceTypeVcr; }
  TapeTransport* GetTransport() override { return m_deck.get(); }
  TimecodeReader* GetTimecodeReader() override { return m_deck.get(); }

  GstRef<GstElement> CreateSourceElement() override {
    // A file tape is sent as DV, like a real deck's.
    if (!m_tapeFile.isEmpty()) return makeDvFileSource(m_tapeFile, m_tape, m_unplugged);
    auto painter = std::make_unique<StreamPainter>();
    painter->unplugged = m_unplugged;
    std::shared_ptr<SimulatedTape> tape = m_tape;
    painter->sending = [tape] { return TapeMode::SendsPictures(tape->Mode()); };
    painter->paint = [tape](const PaintTarget& target) {
      // The picture is the tape's frame under the head when the deck sends it.
      const int64_t frame = tape->Frame();
      PaintBackground(target, frame);
      PaintFrameIndex(target, frame);
      uint32_t count = SimulatedTape::TimecodeCount(frame);
      const QString text = QStringLiteral("%1:%2:%3:%4")
                               .arg(count >> 24, 2, 16, QLatin1Char('0'))
                               .arg((count >> 16) & 0xff, 2, 16, QLatin1Char('0'))
                               .arg((count >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                               .arg(count & 0xff, 2, 16, QLatin1Char('0'));
      PaintText(target, text, target.height / 3 + target.height / 8);
    };
    // PAL DV: 720 x 576 at 25 frames a second.
    return makePaintedSource("SimulatedCamcorder", 720, 576, 25, std::move(painter));
  }

 private:
  std::shared_ptr<SimulatedTape> m_tape;
  std::shared_ptr<std::atomic<bool>> m_unplugged;
  std::shared_ptr<firewire::AvcDeck> m_deck;
  QString m_tapeFile;
};

}  // namespace

SimulatedDeviceSet::SimulatedDeviceSet(SimulatedTape::Clock clock, const QString& tapeFile)
    : m_cameraState(std::make_shared<SimulatedCameraState>()),
      m_cameraUnplugged(std::make_shared<std::atomic<bool>>(false)),
      m_camcorderUnplugged(std::make_shared<std::atomic<bool>>(false)) {
  int64_t length = SimulatedTape::SixtyMinutes;
  if (!tapeFile.isEmpty()) {
    if (const int64_t frames = dvFileFrames(tapeFile); frames > 0) {
      m_tapeFile = tapeFile;
      length = frames;
    } else {
      qCWarning(lcMedia) << "not a PAL DV file, the virtual tape is used:" << tapeFile;
    }
  }
  m_tape = std::make_shared<SimulatedTape>(length, std::move(clock));
  m_fireWireBus = SimulatedFireWireBus::Make(
      {{SimulatedCamcorderGuid, CamcorderName, m_tape}, {SimulatedDiskGuid, "FireWire disk", {}}});
  m_fireWireBus->Reset({SimulatedCamcorderGuid});  // the disk is not plugged in yet
}

QString SimulatedDeviceSet::TapeFileFromEnvironment() {
  return qEnvironmentVariable("PICTOREL_SIMULATED_TAPE");
}

bool SimulatedDeviceSet::EnabledByEnvironment() {
  return qEnvironmentVariable("PICTOREL_SIMULATED_DEVICES") == QLatin1String("1");
}

QList<CaptureDeviceEntry> SimulatedDeviceSet::Entries() const {
  QList<CaptureDeviceEntry> entries;
  if (!m_cameraUnplugged->load()) entries.push_back({CameraName, CameraId});
  if (!m_camcorderUnplugged->load()) entries.push_back({CamcorderName, CamcorderId});
  return entries;
}

QString SimulatedInputCaption(int input) {
  const QStringList& names = SimulatedCameraState::InputNames;
  return input >= 0 && input < names.size() ? names[input].toUpper() : QString();
}

int SimulatedInputCaptionTop(const PaintTarget& target) { return target.height * 3 / 4; }

std::unique_ptr<CaptureDevice> SimulatedDeviceSet::Open(
    const CaptureDeviceEntry& entry, std::shared_ptr<const CaptureFormatStore> formats) {
  if (entry.id == CameraId && !m_cameraUnplugged->load())
    return std::make_unique<SimulatedCamera>(m_cameraUnplugged, m_cameraState, std::move(formats));
  if (entry.id == CamcorderId && !m_camcorderUnplugged->load()) {
    std::unique_ptr<firewire::Port> port = m_fireWireBus->OpenPort(0);
    const unsigned generation = port->Generation();
    auto deck = std::make_shared<firewire::AvcDeck>(
        std::move(port), SimulatedCamcorderGuid, m_fireWireBus->NodeOf(SimulatedCamcorderGuid),
        generation);
    m_openDeck = deck;
    return std::make_unique<SimulatedCamcorder>(m_tape, m_camcorderUnplugged, m_tapeFile,
                                                std::move(deck));
  }
  return nullptr;
}

void SimulatedDeviceSet::Unplug(const QString& name) {
  if (name == CameraName) *m_cameraUnplugged = true;
  if (name == CamcorderName) {
    *m_camcorderUnplugged = true;
    m_fireWireBus->Reset({});  // unplugging resets the bus, without the camcorder
  }
  qCInfo(lcMedia) << name << "unplugged";
}

void SimulatedDeviceSet::PlugIn(const QString& name) {
  // Earlier openings stay failed, as the plug pulled from under them: only new ones see it back.
  if (name == CameraName) m_cameraUnplugged = std::make_shared<std::atomic<bool>>(false);
  if (name == CamcorderName) {
    m_camcorderUnplugged = std::make_shared<std::atomic<bool>>(false);
    m_fireWireBus->Reset({SimulatedCamcorderGuid});
  }
}

bool SimulatedDeviceSet::SettleCamcorder() {
  const std::shared_ptr<firewire::AvcDeck> deck = m_openDeck.lock();
  return deck && deck->Settle(std::chrono::seconds(5));
}

void SimulatedDeviceSet::ResetFireWireBus() {
  // A disk plugged in ahead of the camcorder takes its node id; unplugged, it gives it back.
  std::vector<uint64_t> order = m_fireWireBus->NodeOrder();
  const auto disk = std::find(order.begin(), order.end(), SimulatedDiskGuid);
  if (disk != order.end())
    order.erase(disk);
  else
    order.insert(order.begin(), SimulatedDiskGuid);
  m_fireWireBus->Reset(order);
}
