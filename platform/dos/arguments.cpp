#include "platform/arguments.h"

#include <cerrno>
#include <cstring>

namespace platform {

// The start-up code split the command tail; its bytes are the programs' own.
void take_arguments(int& /*argc*/, char**& /*argv*/) {}

// DOS names are the programs' own Shift-JIS.
Status host_name_argument(const char* argument, char* text, std::size_t capacity) {
  const std::size_t n = std::strlen(argument);
  text[0] = '\0';
  if (n >= capacity) return Status::failure(ENAMETOOLONG);
  std::memcpy(text, argument, n + 1);
  return Status();
}

// The console speaks the programs' Shift-JIS.
void take_console_text(char* /*argument*/) {}

}  // namespace platform
