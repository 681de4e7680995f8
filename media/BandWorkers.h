// A few threads that help the streaming thread through one frame: the frame is cut in bands,
// the caller takes the first band and the helpers the others, and Run returns when every band
// is done. The helpers sleep between frames. A helper the system refuses leaves its bands to the
// caller, so a frame is always converted whole.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BandWorkers {
 public:
  BandWorkers() = default;
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  // Calls work(band) for every band in [0, bands), band 0 on the calling thread; at most
  // bands - 1 helpers are started (once, and kept).
  void Run(unsigned bands, const std::function<void(unsigned)>& work);

 private:
  void helperLoop();
  bool nextBand(unsigned& band);

  std::mutex m_lock;
  std::condition_variable m_wake;  // helpers: a frame's bands are waiting
  std::condition_variable m_done;  // caller: the last band has finished
  std::vector<std::thread> m_helpers;
  const std::function<void(unsigned)>* m_work = nullptr;
  unsigned m_next = 0, m_bands = 0, m_unfinished = 0;
  bool m_stop = false;
};
