/*
 * Carries Shift-JIS text to the standard output and error descriptors and reads lines from
 * standard input. Formatted and plain texts both end in console_write, which decides whether to
 * convert to UTF-8 before write_all sends the bytes. The locale test and the converter are set up
 * once, at first use, and kept for the whole run.
 */
#include "platform/console.h"

#include <iconv.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

bool locale_is_utf8() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // The first variable that is set and not empty decides alone: LC_ALL=C gives false even when
    // LANG names UTF-8.
    if (value == nullptr || *value == '\0') continue;
    std::string v(value);
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
  }
  return false;
}

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nobody to tell when the console itself fails
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

// Shift-JIS to UTF-8; a byte that does not convert is passed through.
std::string to_utf8(const char* bytes, std::size_t n) {
  static iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes, n);
  // The descriptor is shared by all calls, so each starts by resetting its conversion state.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char* in = const_cast<char*>(bytes);
  std::size_t in_left = n;
  char chunk[1024];
  while (in_left > 0) {
    char* o = chunk;
    std::size_t o_left = sizeof chunk;
    std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(chunk, o - chunk);
    // E2BIG only means the chunk is full; the next round goes on from where iconv left `in`. Other
    // failures pass one byte through and step over it, so the loop always advances.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += *in;  // EILSEQ or a character cut at the end
      ++in;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

void console_write(Stream stream, const char* bytes, std::size_t n) {
  int fd = static_cast<int>(stream);
  // Read at the first write only; later changes to the environment have no effect.
  static const bool utf8 = locale_is_utf8();
  bool plain = true;  // looked at only where it decides something
  for (std::size_t i = 0; utf8 && i < n && plain; ++i) plain = static_cast<unsigned char>(bytes[i]) < 0x80;
  if (!utf8 || plain) {
    write_all(fd, bytes, n);
    return;
  }
  std::string converted = to_utf8(bytes, n);
  write_all(fd, converted.data(), converted.size());
}

void console_puts(Stream stream, const char* text) { console_write(stream, text, std::strlen(text)); }

void console_vprintf(Stream stream, const char* format, va_list args) {
  char small[1024];
  va_list again;
  // The first vsnprintf uses up `args`, so a second pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  // vsnprintf returns the full length without the terminator: 1023 still fits, 1024 takes the
  // second pass with 1025 bytes. A negative result prints nothing.
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    console_write(stream, small, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    console_write(stream, big.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
}

void console_printf(Stream stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  console_vprintf(stream, format, args);
  va_end(args);
}

bool console_read_line(char* buffer, std::size_t capacity, bool* cut) {
  std::size_t n = 0;
  bool any = false;
  *cut = false;
  for (;;) {
    char c;
    // One byte at a time, so that nothing behind the line feed is taken from the input.
    ssize_t got = ::read(0, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') {
      // An empty line still counts as a line, unlike the end of the input.
      if (got > 0) any = true;
      break;
    }
    any = true;
    // Keeps one byte for the terminator: with capacity 4, "abcdef" is stored as "abc" and *cut is
    // set.
    if (n + 1 < capacity) buffer[n++] = c;
    else *cut = true;
  }
  if (n > 0 && buffer[n - 1] == '\r') --n;
  if (capacity > 0) buffer[n] = '\0';
  return any;
}

}  // namespace platform
