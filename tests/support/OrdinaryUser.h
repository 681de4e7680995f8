// File-system rights of an ordinary user for the calling thread, so that a test of permissions
// means the same when the tests run as root (whose rights pass every permission check).
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    if (::geteuid() != 0) return;
    m_previous = ::setfsuid(NobodyId);
    m_changed = true;
  }
  ~AsOrdinaryUser() {
    if (m_changed) ::setfsuid(m_previous);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  static constexpr uid_t NobodyId = 65534;
  int m_previous = 0;
  bool m_changed = false;
};
