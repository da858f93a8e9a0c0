// A lock that one process at a time holds: an exclusive lock on a small
// file, which the system drops when the holder closes it or ends in any way,
// so no stale lock is ever left. The holder writes its process id into the
// file, so that a second process can say who holds it.
#pragma once

#include "platform/status.h"

namespace platform {

class LockFile {
 public:
  // How a try to take the lock came out.
  enum class Outcome {
    held,           // this process holds it now
    busy,           // another process holds it (EWOULDBLOCK)
    not_needed,     // this host runs one program at a time and keeps none
    no_locks_here,  // the file system keeps no locks
    not_creatable,  // missing, and its directory may not be written
    not_a_file,     // a link, a directory, a FIFO or a device has the name
    failed,         // it cannot be opened or locked
  };
  struct [[nodiscard]] Acquired {
    Outcome outcome;
    Status why;  // the system's reason, but when held or not needed
    explicit operator bool() const { return outcome == Outcome::held; }
    int reason() const { return why.reason(); }
  };

  LockFile() = default;
  ~LockFile();  // releases the lock
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock of the file at `dos_path` without waiting, creating the
  // file (readable by everyone) when it is missing. Only a regular file
  // serves: a link there is never followed.
  Acquired acquire(const char* dos_path);
  void release();
  bool held() const { return fd_ >= 0; }

  // The process id that the holder of the lock file wrote, or 0 when it
  // cannot be told.
  static long holder(const char* dos_path);

 private:
  int fd_ = -1;
};

}  // namespace platform
