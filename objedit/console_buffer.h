// Collects the lines of a listing and hands them to the console in large
// pieces: a listing of many names costs a few writes, not one per name.
// Only whole lines are handed on, so a double-byte character is never split
// between two writes. Flushes at the end of its life.
#pragma once
#include <cstddef>
#include <cstring>

#include "objedit/short_copy.h"
#include "platform/host_sizes.h"

class ConsoleBuffer {
 public:
  ConsoleBuffer() = default;
  ~ConsoleBuffer() { flush(); }
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  // One line of an 8-byte label and a name of at most 255 bytes.
  void addLine(const char* label, const char* name, std::size_t n) {
    if (used_ + 8 + n + 1 > capacity) flush();
    std::memcpy(buffer_ + used_, label, 8);
    copyShort(buffer_ + used_ + 8, name, n);
    used_ += 8 + n;
    buffer_[used_++] = '\n';
  }
  void flush();

 private:
  static constexpr std::size_t capacity = platform::host_sizes::console_listing;
  char buffer_[capacity];
  std::size_t used_ = 0;
};
