// Texts and formatted messages to the console: console_write, which each
// host has, does the rest.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace platform {

void console_puts(Stream stream, const char* text) { console_write(stream, text, std::strlen(text)); }

void console_vprintf(Stream stream, const char* format, va_list args) {
  char text[console_message_capacity];
  int n = std::vsnprintf(text, sizeof text, format, args);
  if (n < 0) return;
  console_write(stream, text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
}

void console_printf(Stream stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  console_vprintf(stream, format, args);
  va_end(args);
}

}  // namespace platform
