#include "platform/arguments.h"

#include "platform/name_copy.h"

namespace platform {

// The start-up code split the command tail; its bytes are the programs' own.
void take_arguments(int& /*argc*/, char**& /*argv*/) {}

// DOS names are the programs' own Shift-JIS.
Status host_name_argument(const char* argument, char* text, std::size_t capacity) {
  return copy_name(argument, text, capacity);
}

// The console speaks the programs' Shift-JIS.
void take_console_text(char* /*argument*/) {}

}  // namespace platform
