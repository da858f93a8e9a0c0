#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/fault.h"
#include "platform/path.h"

namespace platform {

LockFile::~LockFile() { release(); }

LockFile::Acquired LockFile::acquire(const char* dos_path) {
  release();
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return {Outcome::failed, s};
  if (fault::next_operation_fails()) return {Outcome::failed, Status::failure(EACCES)};
  // Read-write to note the holder; a lock file of another user may only be
  // readable, which still locks. Never through a link, and never waiting on
  // a FIFO planted under the name.
  constexpr int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    const int refused = errno;
    fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno == ENOENT) return {Outcome::not_creatable, Status::failure(refused)};
  }
  if (fd < 0) {
    const int reason = errno;
    const bool odd = reason == ELOOP || reason == EISDIR || reason == ENXIO;
    return {odd ? Outcome::not_a_file : Outcome::failed, Status::failure(reason)};
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int reason = errno;
    ::close(fd);
    return {Outcome::failed, Status::failure(reason)};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return {Outcome::not_a_file, Status::failure(S_ISDIR(st.st_mode) ? EISDIR : EINVAL)};
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int reason = errno;
    ::close(fd);
    if (reason == EWOULDBLOCK) return {Outcome::busy, Status::failure(reason)};
    if (reason == ENOLCK || reason == ENOTSUP) return {Outcome::no_locks_here, Status::failure(reason)};
    return {Outcome::failed, Status::failure(reason)};
  }
  char text[24];
  int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text, static_cast<std::size_t>(n), 0);
  fd_ = fd;
  return {Outcome::held, Status()};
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
