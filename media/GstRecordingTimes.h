// The recording times of video files, read by the media framework on a worker thread of its own:
// the DV stamp of the frame asked for, or the container's creation time plus the frame's time.
// What it learnt of the last file stays, so that every picture of that file is answered quickly.
#pragma once

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/sources/RecordingTimes.h"
#include "media/RecordingFacts.h"

class DvFrameStamps;

class GstRecordingTimes : public RecordingTimes {
 public:
  // The media framework must be initialised. Created on the thread the answers go to.
  GstRecordingTimes();
  // Stops the worker after the read in progress; answers not yet given are dropped.
  ~GstRecordingTimes() override;
  GstRecordingTimes(const GstRecordingTimes&) = delete;
  GstRecordingTimes& operator=(const GstRecordingTimes&) = delete;

  void Prepare(const QString& path) override;
  void Lookup(const QString& path, int64_t frameTime, QObject* receiver, Answer answer) override;

  // The longest a read of a file may take before it is given up (the discoverer, a DV seek).
  static constexpr int ReadTimeoutMs = 5000;

 private:
  struct Job {
    QString path;
    bool lookup = false;  // false: only learn what the file says
    int64_t frameTime = 0;
    QPointer<QObject> receiver;
    Answer answer;
  };

  void run();
  std::optional<RecordingTime> answerFor(const Job& job);
  void learn(const QString& path);
  void enqueue(Job job);

  QObject m_home;  // where the answers are posted, on the creating thread
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<Job> m_jobs;
  bool m_stopping = false;

  // The worker's own: what it learnt of the last file.
  QString m_factsPath;
  RecordingFacts m_facts;
  std::unique_ptr<DvFrameStamps> m_stamps;

  std::thread m_worker;  // last: started once everything above exists
};
