#include "platform/arguments.h"

#include <cerrno>
#include <cstring>

#include "platform/posix/host_names.h"

namespace platform {

// POSIX hands on the bytes as they were given.
void take_arguments(int& /*argc*/, char**& /*argv*/) {}

Status host_name_argument(const char* argument, char* text, std::size_t capacity) {
  return posix::utf8_to_sjis(argument, text, capacity);
}

void take_console_text(char* argument) {
  static const bool utf8 = posix::locale_is_utf8();
  if (!utf8) return;
  // Character by character, so that one that does not convert stays as
  // its bytes and the rest still converts.
  char* out = argument;
  for (const char* p = argument; *p != '\0';) {
    const std::size_t n = posix::utf8_sequence_length(p);
    char one[8];
    if (n > 1 && posix::sjis_from_utf8_character(p, n, one)) {
      const std::size_t m = std::strlen(one);  // never more than n
      std::memmove(out, one, m);
      out += m;
    } else {
      std::memmove(out, p, n);
      out += n;
    }
    p += n;
  }
  *out = '\0';
}

}  // namespace platform
