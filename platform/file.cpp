#include "platform/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fault.h"
#include "platform/path.h"

namespace platform {

namespace {

int recorded_error = 0;

bool fail_with(int code) {
  recorded_error = code;
  errno = code;
  return false;
}

// A DOS path as a host path, or false with "path not found" recorded.
bool host(const char* dos_path, std::string& out) {
  if (to_host_path(dos_path, out)) return true;
  return fail_with(ENOENT);
}

}  // namespace

int last_error() { return recorded_error; }

const char* error_text(int code) { return strerror(code); }

File::~File() {
  if (fd_ >= 0) close();
  delete[] buffer_;
}

bool File::open(const char* dos_path, Access access) {
  std::string path;
  if (!host(dos_path, path)) return false;
  if (fault::next_operation_fails()) return fail_with(EACCES);
  int fd = ::open(path.c_str(), (access == Access::read ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return fail_with(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail_with(EISDIR);
  }
  fd_ = fd;
  failed_ = false;
  return true;
}

bool File::create(const char* dos_path) {
  std::string path;
  if (!host(dos_path, path)) return false;
  if (fault::next_operation_fails()) return fail_with(EACCES);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail_with(errno);
  fd_ = fd;
  failed_ = false;
  return true;
}

bool File::create_new_private(const char* dos_path) {
  std::string path;
  if (!host(dos_path, path)) return false;
  if (fault::next_operation_fails()) return fail_with(EACCES);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail_with(errno);
  fd_ = fd;
  failed_ = false;
  return true;
}

long File::read(void* out, std::size_t n) {
  if (fd_ < 0) return -1;
  if (buffer_ == nullptr) buffer_ = new unsigned char[buffer_size];
  unsigned char* dst = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < n) {
    if (read_pos_ == read_end_) {
      ssize_t got;
      do got = ::read(fd_, buffer_, buffer_size);
      while (got < 0 && errno == EINTR);
      if (got < 0) {
        fail_with(errno);
        return done > 0 ? static_cast<long>(done) : -1;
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
  return static_cast<long>(done);
}

bool File::at_end() {
  if (fd_ < 0) return true;
  if (read_pos_ < read_end_) return false;
  unsigned char c;
  if (read(&c, 1) != 1) return true;
  --read_pos_;  // the byte stays in the buffer
  return false;
}

bool File::write(const void* data, std::size_t n) {
  if (fd_ < 0 || failed_) return false;
  if (buffer_ == nullptr) buffer_ = new unsigned char[buffer_size];
  const unsigned char* src = static_cast<const unsigned char*>(data);
  while (n > 0) {
    if (buffered_ == buffer_size && !flush_buffer()) return false;
    std::size_t take = std::min(n, buffer_size - buffered_);
    std::memcpy(buffer_ + buffered_, src, take);
    buffered_ += take;
    src += take;
    n -= take;
  }
  return true;
}

bool File::flush_buffer() {
  std::size_t done = 0;
  while (done < buffered_) {
    if (fault::next_operation_fails()) {
      failed_ = true;
      return fail_with(ENOSPC);
    }
    ssize_t put = ::write(fd_, buffer_ + done, buffered_ - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failed_ = true;
      return fail_with(put < 0 ? errno : ENOSPC);
    }
    done += static_cast<std::size_t>(put);
  }
  buffered_ = 0;
  return true;
}

bool File::flush_to_disk() {
  if (fd_ < 0 || failed_ || !flush_buffer()) return false;
  if (fault::next_operation_fails() || fsync(fd_) != 0) {
    failed_ = true;
    return fail_with(errno != 0 ? errno : EIO);
  }
  return true;
}

bool File::close() {
  if (fd_ < 0) return false;
  bool ok = !failed_ && flush_buffer();
  if (fault::next_operation_fails()) {
    ok = false;
    fail_with(ENOSPC);
  }
  if (::close(fd_) != 0) ok = fail_with(errno);
  fd_ = -1;
  buffered_ = read_pos_ = read_end_ = 0;
  bool result = ok && !failed_;
  failed_ = false;
  return result;
}

bool path_exists(const char* dos_path) {
  std::string path;
  struct stat st;
  return to_host_path(dos_path, path) && stat(path.c_str(), &st) == 0;
}

int get_attributes(const char* dos_path, unsigned* attributes) {
  std::string path;
  if (!host(dos_path, path)) return ENOENT;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    fail_with(errno);
    return recorded_error;
  }
  unsigned a = 0;
  if (S_ISDIR(st.st_mode)) a |= attribute_directory;
  if (access(path.c_str(), W_OK) != 0) a |= attribute_read_only;
  *attributes = a;
  return 0;
}

bool make_directory(const char* dos_path) {
  std::string path;
  if (!host(dos_path, path)) return false;
  if (mkdir(path.c_str(), 0777) != 0) return fail_with(errno);
  return true;
}

bool delete_file(const char* dos_path) {
  std::string path;
  if (!host(dos_path, path)) return false;
  if (fault::next_operation_fails()) return fail_with(EACCES);
  if (unlink(path.c_str()) != 0) return fail_with(errno);
  return true;
}

bool rename_file(const char* from, const char* to) {
  std::string a, b;
  if (!host(from, a) || !host(to, b)) return false;
  if (fault::next_operation_fails()) return fail_with(EACCES);
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return fail_with(errno);
  // A file system without RENAME_NOREPLACE: link and unlink keep the same
  // promise, that a taken name is never replaced.
  if (link(a.c_str(), b.c_str()) != 0) return fail_with(errno);
  if (unlink(a.c_str()) != 0) return fail_with(errno);
  return true;
}

bool replace_file(const char* from, const char* to) {
  std::string a, b;
  if (!host(from, a) || !host(to, b)) return false;
  if (fault::next_operation_fails()) return fail_with(EACCES);
  if (::rename(a.c_str(), b.c_str()) != 0) return fail_with(errno);
  return true;
}

}  // namespace platform
