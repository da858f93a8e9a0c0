// A line of console input as console_read_line gives it, put together from
// the bytes of each host's standard input.
#pragma once
#include <cstddef>

namespace platform {

// Takes bytes from `next_byte(c)` (false at the end of the input) up to a
// line feed, into `buffer` as console_read_line says.
template <class NextByte>
bool assemble_console_line(NextByte next_byte, char* buffer, std::size_t capacity, bool* cut) {
  std::size_t n = 0;
  bool any = false;
  *cut = false;
  for (char c; next_byte(c);) {
    any = true;
    if (c == '\n') break;
    if (n + 1 < capacity) buffer[n++] = c;
    else *cut = true;
  }
  if (n > 0 && buffer[n - 1] == '\r') --n;
  if (capacity > 0) buffer[n] = '\0';
  return any;
}

}  // namespace platform
