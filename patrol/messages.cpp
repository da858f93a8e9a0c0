#include "patrol/messages.h"

#include <cstdarg>
#include <cstdio>

#include "patrol/program.h"
#include "platform/console.h"
#include "platform/environment.h"

namespace patrol {

const char out_of_memory_message[] = "メモリが足りません\n";

char msg_colour_on[12];
char msg_colour_off[12];
char err_colour_on[12];
char err_colour_off[12];

namespace {

void set_pair(char* on, char* off, short colour, short attribute) {
  if (colour < 1 || colour > 8 || attribute < 1 || attribute > 2) return;
  const int attribute_code = attribute == 1 ? 0 : 7;
  std::snprintf(on, sizeof msg_colour_on, "\x1b[%d;%dm", attribute_code, 29 + colour);
  std::snprintf(off, sizeof msg_colour_off, "\x1b[0;37m");
}

// `lead`, the on text, the message, the off text and `trail`, in one write
// so that messages of two programs sharing the console never interleave
// within one.
void print_coloured(const char* lead, const char* on, const char* off, const char* trail, const char* format,
                    va_list args) {
  char text[platform::console_message_capacity];
  std::vsnprintf(text, sizeof text, format, args);
  platform::console_printf(platform::Stream::err, "%s%s%s%s%s", lead, on, text, off, trail);
}

}  // namespace

void set_message_colours(short msg_colour, short msg_attribute, short err_colour,
                         short err_attribute) {
  // NO_COLOR, set and not empty, keeps every pair empty: the messages are
  // then the same bytes without a single escape.
  const char* no_colour = platform::get_environment("NO_COLOR");
  if (no_colour != nullptr && no_colour[0] != '\0') return;
  set_pair(msg_colour_on, msg_colour_off, msg_colour, msg_attribute);
  set_pair(err_colour_on, err_colour_off, err_colour, err_attribute);
}

void clear_message_colours() {
  msg_colour_on[0] = msg_colour_off[0] = err_colour_on[0] = err_colour_off[0] = '\0';
}

void print_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  platform::console_vprintf(platform::Stream::err, format, args);
  va_end(args);
}

void print_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_coloured("", err_colour_on, err_colour_off, "\n", format, args);
  va_end(args);
}

void print_progress(const char* format, ...) {
  if (quiet_mode) return;
  va_list args;
  va_start(args, format);
  print_coloured("\n", msg_colour_on, msg_colour_off, "\n\n", format, args);
  va_end(args);
}

void print_notice(const char* format, ...) {
  if (quiet_mode) return;
  va_list args;
  va_start(args, format);
  print_coloured("", msg_colour_on, msg_colour_off, "\n", format, args);
  va_end(args);
}

}  // namespace patrol
