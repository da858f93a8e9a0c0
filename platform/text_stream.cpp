/*
 * Turns DOS text into lines that end in a bare LF, and such lines back into DOS text. get and
 * read_line consume the same chunk between pos_ and end_ and call refill once it is used up, so a
 * caller may mix them. The end of the file, a read error or a Ctrl-Z sets ended_, and nothing more
 * is read until the next open. The writer holds back no text: it passes each run between line
 * feeds on to its File.
 */
#include "platform/text_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

constexpr char ctrl_z = 0x1A;

}  // namespace

Status TextReader::open(const char* dos_path) {
  ended_ = false;
  read_failure_ = Status();
  pos_ = end_ = 0;
  chunk_offset_ = 0;
  ctrl_z_offset_ = -1;
  return file_.open(dos_path, File::Access::read);
}

bool TextReader::refill() {
  if (ended_) return false;
  Result<std::size_t> got = file_.read(chunk_, chunk_size);
  if (!got || got.value() == 0) {
    if (!got) read_failure_ = got.status();
    ended_ = true;
    return false;
  }
  // end_ still holds the size of the chunk just used up, so this must come before end_ is
  // replaced; after open it adds 0.
  chunk_offset_ += static_cast<std::int64_t>(end_);
  pos_ = 0;
  end_ = got.value();
  zero_ = zero_at_or_after(0);
  return true;
}

std::size_t TextReader::zero_at_or_after(std::size_t from) const {
  const void* zero = std::memchr(chunk_ + from, '\0', end_ - from);
  return zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - chunk_) : end_;
}

int TextReader::get() {
  for (;;) {
    if (pos_ == end_ && !refill()) return -1;
    const char c = chunk_[pos_++];
    if (c == ctrl_z) {
      ended_ = true;
      ctrl_z_offset_ = chunk_offset_ + static_cast<std::int64_t>(pos_ - 1);
      pos_ = end_ = 0;
      return -1;
    }
    if (c != '\r') return static_cast<unsigned char>(c);
  }
}

bool TextReader::read_line(char* buffer, std::size_t capacity, std::size_t* length) {
  if (capacity == 0) return false;
  std::size_t n = 0;
  bool line_ended = false, holds_zero = false;
  while (!line_ended && n + 1 < capacity) {
    if (pos_ == end_ && !refill()) break;
    // The 0 bytes of the chunk are looked for once per chunk and once after
    // each of them, so that the text's length is known without strlen.
    if (zero_ < pos_) zero_ = zero_at_or_after(pos_);
    // Take the chunk up to the line feed (or as much as the buffer holds),
    // stopping short at a Ctrl-Z and leaving out every CR.
    const char* from = chunk_ + pos_;
    // One byte stays free for the terminator: with a capacity of 80 and 30 bytes stored, at most
    // 49 are taken.
    std::size_t span = std::min(end_ - pos_, capacity - 1 - n);
    if (const void* lf = std::memchr(from, '\n', span)) {
      span = static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1;
      line_ended = true;
    }
    // Only the span up to the line feed is searched, so a Ctrl-Z behind it waits for the next
    // call.
    if (const void* z = std::memchr(from, ctrl_z, span)) {
      span = static_cast<std::size_t>(static_cast<const char*>(z) - from);
      line_ended = true;
      ended_ = true;
      ctrl_z_offset_ = chunk_offset_ + static_cast<std::int64_t>(pos_ + span);
    }
    if (zero_ < pos_ + span) holds_zero = true;
    // After a Ctrl-Z the rest of the chunk is dropped, so that the next call goes to refill, which
    // sees ended_.
    pos_ = ended_ ? end_ : pos_ + span;
    for (const char* end = from + span; from < end;) {
      const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(end - from));
      const char* stop = cr != nullptr ? static_cast<const char*>(cr) : end;
      std::memcpy(buffer + n, from, static_cast<std::size_t>(stop - from));
      n += static_cast<std::size_t>(stop - from);
      from = stop + (cr != nullptr ? 1 : 0);
    }
  }
  buffer[n] = '\0';
  if (length != nullptr) *length = holds_zero ? std::strlen(buffer) : n;
  // Text before a Ctrl-Z or an unfinished last line still counts as a line; the call after it
  // returns false.
  return n > 0;
}

Status TextWriter::put(const char* text, std::size_t n) {
  const char* end = text + n;
  while (text < end) {
    const char* lf = static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(end - text)));
    std::size_t run = static_cast<std::size_t>((lf != nullptr ? lf : end) - text);
    if (run > 0) {
      if (Status s = file_.write(text, run); !s) return s;
    }
    if (lf == nullptr) break;
    if (Status s = file_.write("\r\n", 2); !s) return s;
    text = lf + 1;
  }
  // An empty text makes no write, so the file's own status answers for it.
  return file_.write_status();
}

Status TextWriter::put(const char* text) { return put(text, std::strlen(text)); }

Status TextWriter::printf(const char* format, ...) {
  char text[host_sizes::formatted_text];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return Status::failure(EINVAL);
  // vsnprintf returns the length of the whole text without its terminator, so a result equal to
  // the array's size already means a cut.
  if (static_cast<std::size_t>(n) >= sizeof text) return Status::failure(EOVERFLOW);
  return put(text, static_cast<std::size_t>(n));
}

}  // namespace platform
