#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/fault.h"
#include "platform/path.h"

namespace platform {

LockFile::~LockFile() { release(); }

Status LockFile::acquire(const char* dos_path) {
  release();
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return Status::failure(EACCES);
  // Read-write to note the holder; a lock file of another user may only be
  // readable, which still locks.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Status::failure(errno);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    Status held = Status::failure(errno);
    ::close(fd);
    return held;
  }
  char text[24];
  int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text, static_cast<std::size_t>(n), 0);
  fd_ = fd;
  return Status();
}

void LockFile::release() {
  if (fd_ < 0) return;
  // No id is left behind for the next holder's rivals to read as its own.
  (void)!ftruncate(fd_, 0);
  ::close(fd_);  // drops the lock; the file stays for the next holder
  fd_ = -1;
}

long LockFile::holder(const char* dos_path) {
  HostPath path;
  if (!to_host_path(dos_path, path)) return 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[24];
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  long pid = std::strtol(text, nullptr, 10);
  return pid > 0 ? pid : 0;
}

}  // namespace platform
