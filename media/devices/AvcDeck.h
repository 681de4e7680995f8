// A camcorder's tape transport and timecode over AV/C. Every transaction runs on the deck's own
// worker thread, since each waits for the unit's answer: the window's refresh reads the last
// state the worker learned and never waits on the bus, and a mode asked is sent from there.
// The unit is known by its GUID: after a bus reset deals out new node ids, it is found again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/devices/CaptureDevice.h"
#include "media/devices/FireWireBus.h"

namespace firewire {

class AvcDeck : public TapeTransport, public TimecodeReader {
 public:
  // `node` as found in the port's `generation`.
  AvcDeck(std::unique_ptr<Port> port, uint64_t guid, int node, unsigned generation);
  ~AvcDeck() override;
  AvcDeck(const AvcDeck&) = delete;
  AvcDeck& operator=(const AvcDeck&) = delete;

  // The last mode read; false until one has been read, or when the unit stopped answering.
  bool GetMode(int& mode) override;
  // Sent from the worker; the mode read shows it once the deck has taken it.
  void SetMode(int mode) override;
  bool GetTimecode(uint32_t& bcdCount) override;

  // Waits (up to `timeout`) until the worker has sent every mode asked and read the deck once
  // since (at once, not at the next period): for a caller that must act on the deck's answer,
  // and for tests that drive the tape on a clock of their own.
  bool Settle(std::chrono::milliseconds timeout);

 private:
  void run();
  void readState();
  // One transaction at the unit's node; after a bus reset, the unit is found again by its GUID
  // and the transaction made once more.
  template <typename Call>
  bool transact(Call call);
  bool findAgain();
  void noteReader();

  std::unique_ptr<Port> m_port;  // the worker's alone once it runs
  const uint64_t m_guid;
  int m_node;
  unsigned m_generation;

  std::mutex m_lock;
  std::condition_variable m_wake;     // the worker: a mode asked, a reader, the end
  std::condition_variable m_settled;  // Settle(): the worker has caught up
  std::deque<int> m_modesAsked;
  bool m_stopping = false;
  bool m_answering = true;
  std::optional<int> m_mode;
  std::optional<uint32_t> m_timecode;  // nothing: no timecode on the tape there
  bool m_timecodeRead = false;
  uint64_t m_asked = 0;      // modes asked so far
  uint64_t m_readAfter = 0;  // modes sent before the last completed read
  uint64_t m_readsDone = 0;
  bool m_reading = false;
  bool m_readNow = false;  // a caller settles: read without waiting for the period
  std::chrono::steady_clock::time_point m_lastReader;
  std::thread m_worker;
};

}  // namespace firewire
