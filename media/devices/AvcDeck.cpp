#include "media/devices/AvcDeck.h"

#include <libavc1394/avc1394.h>

#include <QString>

#include "core/sources/FlagWait.h"
#include "media/MediaLog.h"
#include "media/devices/FireWireDevices.h"

namespace firewire {
namespace {

// How often the state is read while someone reads it: a frame's time, as the shuttle counts on.
constexpr auto ReadPeriod = std::chrono::milliseconds(40);
// With no reader for this long, the worker stops asking the deck and sleeps until woken.
constexpr auto ReaderGone = std::chrono::seconds(1);

constexpr uint32_t VcrControl = AVC1394_CTYPE_CONTROL | AVC1394_SUBUNIT_TYPE_VCR | AVC1394_SUBUNIT_ID_0;

}  // namespace

AvcDeck::AvcDeck(std::unique_ptr<Port> port, uint64_t guid, int node, unsigned generation)
    : m_port(std::move(port)), m_guid(guid), m_node(node), m_generation(generation) {
  m_lastReader = std::chrono::steady_clock::now();  // a first reading at once
  m_worker = std::thread([this] { run(); });
}

AvcDeck::~AvcDeck() {
  {
    std::lock_guard lock(m_lock);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_worker.join();
}

void AvcDeck::noteReader() {
  const auto now = std::chrono::steady_clock::now();
  const bool idle = now - m_lastReader > ReaderGone;
  m_lastReader = now;
  if (idle) m_wake.notify_all();
}

bool AvcDeck::GetMode(int& mode) {
  std::lock_guard lock(m_lock);
  noteReader();
  if (!m_answering || !m_mode) return false;
  mode = *m_mode;
  return true;
}

bool AvcDeck::GetTimecode(uint32_t& bcdCount) {
  std::lock_guard lock(m_lock);
  noteReader();
  if (!m_answering || !m_timecode) return false;
  bcdCount = *m_timecode;
  return true;
}

void AvcDeck::SetMode(int mode) {
  {
    std::lock_guard lock(m_lock);
    m_modesAsked.push_back(mode);
    ++m_asked;
    noteReader();
  }
  m_wake.notify_all();
}

bool AvcDeck::Settle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_lock);
  const uint64_t asked = m_asked;
  // A reading begun before this call may predate what the caller waits for: one more then.
  const uint64_t reads = m_readsDone + (m_reading ? 2 : 1);
  noteReader();
  m_readNow = true;
  m_wake.notify_all();
  return m_settled.wait_for(lock, timeout, [&] {
    return m_stopping || (m_readAfter >= asked && m_readsDone >= reads);
  });
}

bool AvcDeck::findAgain() {
  const unsigned generation = m_port->Generation();
  const int nodes = m_port->NodeCount();
  for (int node = 0; node < nodes; ++node) {
    if (m_port->Guid(node) != m_guid) continue;
    if (node != m_node)
      qCInfo(lcMedia) << "the camcorder moved from node" << m_node << "to node" << node
                      << "after a bus reset";
    m_node = node;
    m_generation = generation;
    return true;
  }
  qCInfo(lcMedia) << "the camcorder is no longer on the bus after a reset";
  return false;
}

template <typename Call>
bool AvcDeck::transact(Call call) {
  // A reset the port already knows of: the node id may now be another unit's.
  if (m_port->Generation() != m_generation && !findAgain()) return false;
  if (call(m_node)) return true;
  // A reset may show itself only by failing the call that meets it.
  if (m_port->Generation() == m_generation || !findAgain()) return false;
  return call(m_node);
}

static uint32_t commandOf(int mode) {
  switch (mode) {
    case TapeMode::Play:
      return AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FORWARD;
    case TapeMode::Freeze:
      return AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FORWARD_PAUSE;
    case TapeMode::Stop:
      return AVC1394_VCR_COMMAND_WIND | AVC1394_VCR_OPERAND_WIND_STOP;
    case TapeMode::FastForward:
      return AVC1394_VCR_COMMAND_WIND | AVC1394_VCR_OPERAND_WIND_FAST_FORWARD;
    case TapeMode::Rewind:
      return AVC1394_VCR_COMMAND_WIND | AVC1394_VCR_OPERAND_WIND_REWIND;
    case TapeMode::PlayFastestFwd:
      return AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FASTEST_FORWARD;
    case TapeMode::PlaySlowestFwd:
      return AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_SLOWEST_FORWARD;
    case TapeMode::PlayFastestRev:
      return AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_FASTEST_REVERSE;
    case TapeMode::PlaySlowestRev:
      return AVC1394_VCR_COMMAND_PLAY | AVC1394_VCR_OPERAND_PLAY_SLOWEST_REVERSE;
    default:
      return 0;
  }
}

void AvcDeck::readState() {
  uint32_t status = 0;
  const bool answered = transact([&](int node) {
    status = m_port->VcrStatus(node);
    return status != 0;
  });
  char text[12] = {};
  const bool timed = answered && transact([&](int node) { return m_port->VcrTimecode(node, text); });
  uint32_t count = 0;
  const bool counted = timed && CountFromTimecodeText(QString::fromLatin1(text), count);
  std::unique_lock lock(m_lock);
  const bool changed = answered != m_answering || (answered && m_mode != ModeFromStatus(status));
  if (answered != m_answering)
    qCInfo(lcMedia) << (answered ? "the camcorder answers again" : "the camcorder does not answer");
  m_answering = answered;
  if (answered) m_mode = ModeFromStatus(status);
  if (counted)
    m_timecode = count;
  else
    m_timecode.reset();
  lock.unlock();
  // A wait for the deck's state on the user-interface thread looks again.
  if (changed) WakeWaiters();
}

void AvcDeck::run() {
  std::unique_lock lock(m_lock);
  auto nextRead = std::chrono::steady_clock::now();
  // A mode asked last (the stop a closing source sends its deck) is sent before the worker ends.
  while (!m_stopping || !m_modesAsked.empty()) {
    const auto now = std::chrono::steady_clock::now();
    const bool readers = now - m_lastReader <= ReaderGone;
    if (!m_stopping && m_modesAsked.empty() && !m_readNow && !(readers && now >= nextRead)) {
      // Nothing to do before the next reading, or before anyone reads at all.
      if (readers)
        m_wake.wait_until(lock, nextRead);
      else
        m_wake.wait(lock);
      continue;
    }
    std::deque<int> modes;
    modes.swap(m_modesAsked);
    const uint64_t asked = m_asked;
    m_reading = true;
    m_readNow = false;
    const bool stopping = m_stopping;
    lock.unlock();
    for (const int mode : modes) {
      const uint32_t command = commandOf(mode);
      if (command == 0) continue;
      if (!transact([&](int node) { return m_port->SendCommand(node, VcrControl | command); }))
        qCWarning(lcMedia) << "the camcorder did not take transport mode" << mode;
    }
    if (!stopping) readState();
    nextRead = std::chrono::steady_clock::now() + ReadPeriod;
    lock.lock();
    m_reading = false;
    m_readAfter = asked;
    ++m_readsDone;
    m_settled.notify_all();
  }
  m_settled.notify_all();
}

}  // namespace firewire
