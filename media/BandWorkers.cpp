/*
 * Runs one job, split into bands, across a pool of helper threads plus the caller. All counters
 * sit under m_lock: helpers sleep on m_wake, and Run sleeps on m_done until m_unfinished reaches
 * zero.
 */
#include "media/BandWorkers.h"

#include <system_error>

#include "media/MediaLog.h"

BandWorkers::~BandWorkers() {
  {
    std::lock_guard lock(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& helper : m_helpers) helper.join();
}

void BandWorkers::Run(unsigned bands, const std::function<void(unsigned)>& work) {
  if (bands == 0) return;
  // Helpers are kept between calls, so only the shortfall is started.
  while (m_helpers.size() + 1 < bands) {
    try {
      m_helpers.emplace_back([this] { helperLoop(); });
    } catch (const std::system_error& error) {
      qCWarning(lcMedia) << "no helper thread for converting frames:" << error.what();
      break;
    }
  }
  {
    std::lock_guard lock(m_lock);
    m_work = &work;
    m_next = 0;
    m_bands = bands;
    m_unfinished = bands;
  }
  m_wake.notify_all();
  // The caller works too, and takes whatever no helper took.
  unsigned band = 0;
  while (nextBand(band)) {
    work(band);
    std::lock_guard lock(m_lock);
    --m_unfinished;
  }
  std::unique_lock lock(m_lock);
  // The caller's own decrements send no notify; the predicate is checked before waiting, so that
  // case is seen anyway.
  m_done.wait(lock, [this] { return m_unfinished == 0; });
  m_work = nullptr;
}

bool BandWorkers::nextBand(unsigned& band) {
  std::lock_guard lock(m_lock);
  if (m_next >= m_bands) return false;
  band = m_next++;
  return true;
}

void BandWorkers::helperLoop() {
  std::unique_lock lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || m_next < m_bands; });
    if (m_stop) return;
    while (m_next < m_bands) {
      const unsigned band = m_next++;
      // m_work stays valid here, because Run clears it only after this band is counted.
      const std::function<void(unsigned)>* work = m_work;
      lock.unlock();
      (*work)(band);
      lock.lock();
      if (--m_unfinished == 0) m_done.notify_one();
    }
  }
}
