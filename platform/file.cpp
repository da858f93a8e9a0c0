/*
 * Carries out DOS file requests with POSIX calls. An operation on a path first converts it, then,
 * except in path_exists, asks the fault seam, and only then calls the system, whose errno becomes
 * the Status. A File must be opened or created before it is read or written; one buffer serves
 * both directions. The first write failure is kept and returned by later writes until close
 * reports it and readies the object for another file.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fault.h"
#include "platform/path.h"

namespace platform {

namespace {

// The reason of the last failed system call; never 0.
Status system_failure() { return Status::failure(errno); }

// A seam failure stands for a file that cannot be reached.
Status injected() { return Status::failure(EACCES); }

}  // namespace

// The text belongs to the C library, and a later strerror call may overwrite it.
const char* error_text(int reason) { return strerror(reason); }

File::~File() {
  // A caller that must know whether the queued bytes reached the system has to call close itself.
  if (fd_ >= 0) (void)close();
}

Status File::open(const char* dos_path, Access access) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  // Asked after the conversion, so a path that cannot be converted is not counted as an operation.
  if (fault::next_operation_fails()) return injected();
  int fd = ::open(path.c_str(), (access == Access::read ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return system_failure();
  struct stat st;
  // POSIX lets a directory be opened for reading, so a successful open does not yet prove that
  // this is a file.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Status::failure(EISDIR);
  }
  fd_ = fd;
  write_failure_ = Status();
  return Status();
}

Status File::create(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return system_failure();
  fd_ = fd;
  write_failure_ = Status();
  return Status();
}

Status File::create_new_private(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  // O_EXCL makes the check for the name and the creation one step, so no other process can put a
  // file there in between.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return system_failure();
  fd_ = fd;
  write_failure_ = Status();
  return Status();
}

// Serves the request from the buffer and refills it when empty. With 3 bytes left and n = 10 it
// copies 3, refills, then copies 7 if the system delivered that many. A count below n therefore
// means the end of the file or an error after some bytes.
Result<std::size_t> File::read(void* out, std::size_t n) {
  if (fd_ < 0) return Status::failure(EBADF);
  unsigned char* dst = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < n) {
    if (read_pos_ == read_end_) {
      ssize_t got;
      do got = ::read(fd_, buffer_, buffer_size);
      while (got < 0 && errno == EINTR);
      if (got < 0) {
        if (done > 0) break;  // the bytes read count; the error comes again
        return system_failure();
      }
      if (got == 0) break;
      read_pos_ = 0;
      read_end_ = static_cast<std::size_t>(got);
    }
    std::size_t take = std::min(n - done, read_end_ - read_pos_);
    std::memcpy(dst + done, buffer_ + read_pos_, take);
    read_pos_ += take;
    done += take;
  }
  return done;
}

// Has to try a read, because the end shows only when the system returns nothing. A read error and
// a file that is not open count as the end too.
bool File::at_end() {
  if (fd_ < 0) return true;
  if (read_pos_ < read_end_) return false;
  unsigned char c;
  Result<std::size_t> got = read(&c, 1);
  if (!got || got.value() != 1) return true;
  --read_pos_;  // the byte stays in the buffer
  return false;
}

Status File::fail_writes(int reason) {
  write_failure_ = Status::failure(reason);
  return write_failure_;
}

Status File::write(const void* data, std::size_t n) {
  if (fd_ < 0) return Status::failure(EBADF);
  // A Status tests true on success, so this returns the earlier failure.
  if (!write_failure_) return write_failure_;
  const unsigned char* src = static_cast<const unsigned char*>(data);
  while (n > 0) {
    // A full buffer is written only when more bytes follow; exactly buffer_size bytes stay queued
    // until the next write, flush or close.
    if (buffered_ == buffer_size) {
      if (Status s = flush_buffer(); !s) return s;
    }
    std::size_t take = std::min(n, buffer_size - buffered_);
    std::memcpy(buffer_ + buffered_, src, take);
    buffered_ += take;
    src += take;
    n -= take;
  }
  return Status();
}

// Repeats until the system has taken everything: of 100 queued bytes with 60 taken, the next turn
// writes 40 from offset 60. Each turn counts as one operation, one after an interrupted call
// included.
Status File::flush_buffer() {
  if (!write_failure_) return write_failure_;
  std::size_t done = 0;
  while (done < buffered_) {
    if (fault::next_operation_fails()) return fail_writes(ENOSPC);
    ssize_t put = ::write(fd_, buffer_ + done, buffered_ - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing is treated as a full disk; going on could loop forever.
    if (put <= 0) return fail_writes(put < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(put);
  }
  buffered_ = 0;
  return Status();
}

Status File::flush_to_disk() {
  if (fd_ < 0) return Status::failure(EBADF);
  if (Status s = flush_buffer(); !s) return s;
  if (fault::next_operation_fails()) return fail_writes(ENOSPC);
  // A failed fsync is kept like a failed write, so later writes and the close report it.
  if (fsync(fd_) != 0) return fail_writes(errno);
  return Status();
}

// Keeps the first failure but goes through every step, so the handle is given up even when the
// queued bytes could not be written.
Status File::close() {
  if (fd_ < 0) return Status::failure(EBADF);
  Status result = flush_buffer();
  // The seam is asked before `result` is tested, so the close is counted even after a failed
  // flush.
  if (fault::next_operation_fails() && result) result = Status::failure(ENOSPC);
  if (::close(fd_) != 0 && result) result = system_failure();
  fd_ = -1;
  buffered_ = read_pos_ = read_end_ = 0;
  write_failure_ = Status();
  return result;
}

bool path_exists(const char* dos_path) {
  HostPath path;
  struct stat st;
  // stat follows links, so a link whose target is gone counts as absent.
  return to_host_path(dos_path, path) && stat(path.c_str(), &st) == 0;
}

Result<unsigned> get_attributes(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return system_failure();
  unsigned a = 0;
  if (S_ISDIR(st.st_mode)) a |= attribute_directory;
  // Asks whether this user may write, not which permission bits are set. A directory the user may
  // not write gives 0x10 | 0x01 = 0x11.
  if (access(path.c_str(), W_OK) != 0) a |= attribute_read_only;
  return a;
}

Status make_directory(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  if (mkdir(path.c_str(), 0777) != 0) return system_failure();
  return Status();
}

Status delete_file(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  if (unlink(path.c_str()) != 0) return system_failure();
  return Status();
}

Status rename_file(const char* from, const char* to) {
  HostPath a, b;
  if (Status s = to_host_path(from, a); !s) return s;
  if (Status s = to_host_path(to, b); !s) return s;
  if (fault::next_operation_fails()) return injected();
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return Status();
  // Only these two reasons mean that the flag or the call is not supported; any other, such as
  // EEXIST for a taken name, is final.
  if (errno != EINVAL && errno != ENOSYS) return system_failure();
  // A file system without RENAME_NOREPLACE: link and unlink keep the same
  // promise, that a taken name is never replaced.
  if (link(a.c_str(), b.c_str()) != 0) return system_failure();
  // If this fails, the file is left under both names and the caller gets the failure.
  if (unlink(a.c_str()) != 0) return system_failure();
  return Status();
}

Status replace_file(const char* from, const char* to) {
  HostPath a, b;
  if (Status s = to_host_path(from, a); !s) return s;
  if (Status s = to_host_path(to, b); !s) return s;
  if (fault::next_operation_fails()) return injected();
  // Works only within one file system; across two it fails with EXDEV and leaves both files as
  // they were.
  if (::rename(a.c_str(), b.c_str()) != 0) return system_failure();
  return Status();
}

}  // namespace platform
