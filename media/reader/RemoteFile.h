// A file read by a process of its own (the file reader, see ReaderService.h): every wait for it
// can be cancelled from another thread, so a read that never returns holds that process, never
// a thread of the program. A wait that has been cancelled leaves the reader behind if it does
// not answer shortly after; the next read starts a new one.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class RemoteFile {
 public:
  enum class Status { Ok, Failed, Cancelled };
  struct Outcome {
    Status status = Status::Failed;
    int error = 0;     // errno value when Failed
    size_t bytes = 0;  // read; 0 with Ok at the end of the file
  };

  // Whether the reader program is there; without it files are read by the program's own
  // threads (a warning says so once).
  static bool ReaderAvailable();

  // `path` as the file system names it (bytes). Nothing is started until Open.
  explicit RemoteFile(QByteArray path);
  ~RemoteFile();
  RemoteFile(const RemoteFile&) = delete;
  RemoteFile& operator=(const RemoteFile&) = delete;

  // Starts the reader and waits for its answer: Ok, or the reason the file does not open.
  Outcome Open();
  // Reads up to `length` bytes at `offset` (fewer only at the end of the file).
  Outcome Read(uint64_t offset, uint8_t* destination, size_t length);
  // The file's size now.
  Outcome Size(uint64_t* size);

  // Any thread: the wait in progress, and every one after it until Resume, returns Cancelled.
  void Cancel();
  void Resume();

 private:
  bool start();
  void abandon();
  // -1: no time limit, only Cancel ends the wait.
  Status waitReadable(int timeoutMs);
  Outcome receive(void* data, size_t size, int timeoutMs = -1);
  Outcome request(uint32_t op, uint64_t offset, uint32_t length, uint64_t* value, uint8_t* data);
  bool drainStaleReply();

  QByteArray m_path;
  int m_socket = -1;
  int m_cancel = -1;  // eventfd, readable while cancelled
  int m_pid = -1;
  // A reply the reader still owes for a request whose wait was cancelled.
  bool m_replyOwed = false;
  std::atomic<bool> m_cancelled{false};
};
