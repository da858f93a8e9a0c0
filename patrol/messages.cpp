#include "patrol/messages.h"

#include <cstdarg>
#include <cstdio>

#include "platform/console.h"
#include "platform/environment.h"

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

// The text between `before` and `after`, in one write so that messages of
// two programs sharing the console never interleave within one.
void print_wrapped(const char* before, const char* after, const char* format, va_list args) {
  char text[platform::console_message_capacity];
  std::vsnprintf(text, sizeof text, format, args);
  platform::console_printf(platform::Stream::err, "%s%s%s", before, text, after);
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
  char after[sizeof err_colour_off + 1];
  std::snprintf(after, sizeof after, "%s\n", err_colour_off);
  va_list args;
  va_start(args, format);
  print_wrapped(err_colour_on, after, format, args);
  va_end(args);
}

void print_progress(const char* format, ...) {
  char before[sizeof msg_colour_on + 1], after[sizeof msg_colour_off + 2];
  std::snprintf(before, sizeof before, "\n%s", msg_colour_on);
  std::snprintf(after, sizeof after, "%s\n\n", msg_colour_off);
  va_list args;
  va_start(args, format);
  print_wrapped(before, after, format, args);
  va_end(args);
}

void print_notice(const char* format, ...) {
  char after[sizeof msg_colour_off + 1];
  std::snprintf(after, sizeof after, "%s\n", msg_colour_off);
  va_list args;
  va_start(args, format);
  print_wrapped(msg_colour_on, after, format, args);
  va_end(args);
}
