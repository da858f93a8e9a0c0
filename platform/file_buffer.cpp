// What File does in its own buffer, the same on every host: reads through
// the buffer, queued writes and their first failure. The system's own reads
// and writes (read_some, put), opening and closing are each host's.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file.h"

namespace platform {

File::~File() {
  if (fd_ >= 0) (void)close();
}

Result<std::size_t> File::read(void* out, std::size_t n) {
  if (fd_ < 0) return Status::failure(EBADF);
  unsigned char* dst = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < n) {
    if (read_pos_ == read_end_) {
      Result<std::size_t> got = read_some(buffer_, buffer_size);
      if (!got) {
        if (done > 0) break;  // the bytes read count; the error comes again
        return got.status();
      }
      if (got.value() == 0) break;
      read_pos_ = 0;
      read_end_ = got.value();
    }
    std::size_t take = std::min(n - done, read_end_ - read_pos_);
    std::memcpy(dst + done, buffer_ + read_pos_, take);
    read_pos_ += take;
    done += take;
  }
  return done;
}

Status File::adopt(int fd) {
  fd_ = fd;
  buffered_ = read_pos_ = read_end_ = 0;
  write_failure_ = Status();
  return Status();
}

void File::forget() {
  fd_ = -1;
  buffered_ = read_pos_ = read_end_ = 0;
  write_failure_ = Status();
}

Status File::fail_writes(int reason) {
  write_failure_ = Status::failure(reason);
  return write_failure_;
}

Status File::write(const void* data, std::size_t n) {
  if (fd_ < 0) return Status::failure(EBADF);
  if (!write_failure_) return write_failure_;
  const unsigned char* src = static_cast<const unsigned char*>(data);
  // A write as large as the buffer goes straight to the system, after what
  // is queued: copying it through the buffer would only cost time.
  if (n >= buffer_size) {
    if (Status s = flush_buffer(); !s) return s;
    return put(src, n);
  }
  while (n > 0) {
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

Status File::flush_buffer() {
  if (!write_failure_) return write_failure_;
  if (Status s = put(buffer_, buffered_); !s) return s;
  buffered_ = 0;
  return Status();
}

Status File::flush() {
  if (fd_ < 0) return Status::failure(EBADF);
  return flush_buffer();
}

Result<std::size_t> File::read_all(void* buffer, std::size_t n) {
  if (fd_ < 0) return Status::failure(EBADF);
  if (read_pos_ != read_end_) return Status::failure(EINVAL);  // bytes are waiting in the buffer
  unsigned char* dst = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    Result<std::size_t> got = read_some(dst + done, n - done);
    if (!got) return got.status();
    if (got.value() == 0) break;
    done += got.value();
  }
  return done;
}

}  // namespace platform
