// A lock that one process at a time holds: an exclusive lock on a small
// file, which the system drops when the holder closes it or ends in any way,
// so no stale lock is ever left. The holder writes its process id into the
// file, so that a second process can say who holds it.
#pragma once

#include "platform/status.h"

namespace platform {

class LockFile {
 public:
  LockFile() = default;
  ~LockFile();  // releases the lock
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock of the file at `dos_path` without waiting, creating the
  // file (readable by everyone, never through a link) when it is missing.
  // Fails with EWOULDBLOCK while another process holds it.
  Status acquire(const char* dos_path);
  void release();
  bool held() const { return fd_ >= 0; }

  // The process id that the holder of the lock file wrote, or 0 when it
  // cannot be told.
  static long holder(const char* dos_path);

 private:
  int fd_ = -1;
};

}  // namespace platform
