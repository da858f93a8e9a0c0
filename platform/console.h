// Console output and input.
//
// Every text of the programs is Shift-JIS. When the locale's character set
// (LC_ALL, else LC_CTYPE, else LANG) is UTF-8 the console gets UTF-8, with
// bytes that do not convert passed through as they are; in any other locale
// it gets the bytes unchanged.
#pragma once
#include <cstdarg>
#include <cstddef>

#include "platform/host_sizes.h"

namespace platform {

enum class Stream { out = 1, err = 2 };

// The console has nobody to tell when it fails itself: these calls give
// nothing back.
void console_write(Stream stream, const char* bytes, std::size_t n);
void console_puts(Stream stream, const char* text);
void console_printf(Stream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
void console_vprintf(Stream stream, const char* format, va_list args);
// The most bytes one formatted message gives; the programs' messages are
// far shorter (their longest is a 255-byte line or an 8 KiB order line).
constexpr std::size_t console_message_capacity = host_sizes::console_message;

// Reads one line from standard input into a buffer of `capacity` bytes,
// without its line end (LF, or CR LF). Characters beyond capacity - 1 are
// read and dropped; *cut tells whether that happened. False when the input
// ended before any character.
bool console_read_line(char* buffer, std::size_t capacity, bool* cut);

}  // namespace platform
