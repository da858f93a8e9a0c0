// The console on DOS handles 0, 1 and 2. Texts are Shift-JIS, as DOS shows
// them; an escape sequence goes to the console device, whose ANSI driver
// colours the text. A newline is CR LF on this host.
#include "platform/console.h"

#include <cstdint>

#include "platform/console_line.h"
#include "platform/dos/runtime/dos_call.h"

namespace platform {

namespace {

void write_handle(int handle, const char* p, std::size_t n) {
  while (n > 0) {
    const std::size_t chunk = n < 0x4000 ? n : 0x4000;
    if (!::dos::write_handle(handle, p, chunk)) return;  // nobody to tell when the console itself fails
    p += chunk;
    n -= chunk;
  }
}

}  // namespace

void console_write(Stream stream, const char* bytes, std::size_t n) {
  const int handle = static_cast<int>(stream);
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != '\n') continue;
    write_handle(handle, bytes + start, i - start);
    write_handle(handle, "\r\n", 2);
    start = i + 1;
  }
  write_handle(handle, bytes + start, n - start);
}

bool console_read_line(char* buffer, std::size_t capacity, bool* cut) {
  // A Ctrl-Z ends the input, as DOS's own console reads end there.
  auto next_byte = [](char& c) {
    ::dos::Registers r;
    r.ax = 0x3f00;
    r.bx = 0;
    r.cx = 1;
    r.dx = ::dos::offset_of(&c);
    r = ::dos::int21(r);
    return !r.carry && r.ax == 1 && c != '\x1a';
  };
  return assemble_console_line(next_byte, buffer, capacity, cut);
}

}  // namespace platform
