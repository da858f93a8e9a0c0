#include "platform/text_stream.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

int TextReader::get() {
  for (;;) {
    if (ended_) return -1;
    unsigned char c;
    if (file_.read(&c, 1) != 1 || c == 0x1A) {
      ended_ = true;
      return -1;
    }
    if (c != '\r') return c;
  }
}

bool TextReader::read_line(char* buffer, std::size_t capacity) {
  if (capacity == 0) return false;
  std::size_t n = 0;
  while (n + 1 < capacity) {
    int c = get();
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n > 0;
}

bool TextWriter::put(const char* text, std::size_t n) {
  const char* end = text + n;
  while (text < end) {
    const char* lf = static_cast<const char*>(std::memchr(text, '\n', end - text));
    std::size_t run = (lf ? lf : end) - text;
    if (run > 0 && !file_.write(text, run)) return false;
    if (lf == nullptr) break;
    if (!file_.write("\r\n", 2)) return false;
    text = lf + 1;
  }
  return !file_.failed();
}

bool TextWriter::put(const char* text) { return put(text, std::strlen(text)); }

bool TextWriter::printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) < sizeof small) return put(small, static_cast<std::size_t>(n));
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  return put(big.data(), static_cast<std::size_t>(n));
}

}  // namespace platform
