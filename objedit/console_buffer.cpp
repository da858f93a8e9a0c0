#include "objedit/console_buffer.h"

#include <cstring>

#include "platform/console.h"

void ConsoleBuffer::add(const char* bytes, std::size_t n) {
  if (used_ + n > capacity) {
    flush();  // only a line longer than longestLine gets here
    if (n > capacity) {
      platform::console_write(platform::Stream::out, bytes, n);
      return;
    }
  }
  std::memcpy(buffer_ + used_, bytes, n);
  used_ += n;
}

void ConsoleBuffer::endLine() {
  add("\n", 1);
  if (used_ + longestLine > capacity) flush();
}

void ConsoleBuffer::flush() {
  if (used_ == 0) return;
  platform::console_write(platform::Stream::out, buffer_, used_);
  used_ = 0;
}
