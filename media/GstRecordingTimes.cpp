#include "media/GstRecordingTimes.h"

#include "core/Log.h"
#include "media/DvFrameStamps.h"
#include "media/GstRuntime.h"
#include "media/MediaLog.h"

GstRecordingTimes::GstRecordingTimes() : m_worker([this] { run(); }) { EnsureGstInitialised(); }

GstRecordingTimes::~GstRecordingTimes() {
  {
    const std::lock_guard lock(m_lock);
    m_stopping = true;
    m_jobs.clear();
  }
  m_wake.notify_all();
  m_worker.join();
}

void GstRecordingTimes::Prepare(const QString& path) {
  Job job;
  job.path = path;
  enqueue(std::move(job));
}

void GstRecordingTimes::Lookup(const QString& path, int64_t frameTime, QObject* receiver,
                               Answer answer) {
  Job job;
  job.path = path;
  job.lookup = true;
  job.frameTime = frameTime;
  job.receiver = receiver;
  job.answer = std::move(answer);
  enqueue(std::move(job));
}

void GstRecordingTimes::enqueue(Job job) {
  {
    const std::lock_guard lock(m_lock);
    if (m_stopping) return;
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void GstRecordingTimes::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_lock);
      m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
      if (m_stopping) break;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    std::optional<RecordingTime> when;
    try {
      when = answerFor(job);
    } catch (...) {
      // A file that cannot be read gives no time; the worker goes on with the next.
      LogCaughtException(lcMedia, "reading a recording time");
    }
    if (!job.lookup) continue;
    QMetaObject::invokeMethod(
        &m_home,
        [receiver = job.receiver, answer = std::move(job.answer), when] {
          if (receiver && answer) answer(when);
        },
        Qt::QueuedConnection);
  }
  m_stamps.reset();  // its pipeline stops here, on the thread that used it
}

void GstRecordingTimes::learn(const QString& path) {
  if (path == m_factsPath) return;
  m_stamps.reset();
  m_factsPath = path;
  m_facts = ReadRecordingFacts(path, ReadTimeoutMs);
}

std::optional<RecordingTime> GstRecordingTimes::answerFor(const Job& job) {
  learn(job.path);
  // Each DV frame says when it was filmed (the container's time would only repeat the first
  // frame's): its reader is made ready with the file, before the first picture asks.
  if (m_facts.DvFrames && !m_stamps)
    m_stamps = std::make_unique<DvFrameStamps>(job.path, ReadTimeoutMs);
  if (!job.lookup) return std::nullopt;
  if (m_facts.DvFrames) return m_stamps->StampAt(job.frameTime);
  if (m_facts.Created) return LocalRecordingTime(*m_facts.Created, job.frameTime);
  return std::nullopt;
}
