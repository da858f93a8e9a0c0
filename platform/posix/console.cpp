#include "platform/console.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/console_line.h"
#include "platform/posix/host_names.h"

namespace platform {

namespace {

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nobody to tell when the console itself fails
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

// Writes Shift-JIS bytes as UTF-8, chunk by chunk; a byte that does not
// convert is passed through.
void write_utf8(int fd, const char* bytes, std::size_t n) {
  static iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    write_all(fd, bytes, n);
    return;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes);
  std::size_t in_left = n;
  char chunk[4096];
  while (in_left > 0) {
    char* o = chunk;
    std::size_t o_left = sizeof chunk - 1;  // room for a byte passed through
    std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      *o++ = *in++;  // EILSEQ or a character cut at the end
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    write_all(fd, chunk, static_cast<std::size_t>(o - chunk));
  }
}

}  // namespace

void console_write(Stream stream, const char* bytes, std::size_t n) {
  int fd = static_cast<int>(stream);
  static const bool utf8 = posix::locale_is_utf8();
  bool plain = true;  // looked at only where it decides something
  for (std::size_t i = 0; utf8 && i < n && plain; ++i) plain = static_cast<unsigned char>(bytes[i]) < 0x80;
  if (!utf8 || plain) write_all(fd, bytes, n);
  else write_utf8(fd, bytes, n);
}

bool console_read_line(char* buffer, std::size_t capacity, bool* cut) {
  auto next_byte = [](char& c) {
    for (;;) {
      const ssize_t got = ::read(0, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      return got > 0;
    }
  };
  return assemble_console_line(next_byte, buffer, capacity, cut);
}

}  // namespace platform
