#include "platform/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "platform/name_copy.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// A command line holds at most 32767 characters, each at most two bytes
// of Shift-JIS and each argument at least one character and a blank.
constexpr std::size_t text_capacity = 2 * 32768;
constexpr std::size_t max_arguments = 16384;

char text[text_capacity + max_arguments];
char* arguments[max_arguments + 1];

}  // namespace

void take_arguments(int& argc, char**& argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;
  std::size_t used = 0;
  bool whole = count >= 0 && static_cast<std::size_t>(count) <= max_arguments;
  for (int i = 0; whole && i < count; ++i) {
    whole = win32::to_shift_jis(wide[i], text + used, sizeof text - used, win32::Unmapped::question_mark).ok();
    arguments[i] = text + used;
    used += std::strlen(text + used) + 1;
  }
  LocalFree(wide);
  if (!whole) return;
  arguments[count] = nullptr;
  argc = count;
  argv = arguments;
}

Status host_name_argument(const char* argument, char* text, std::size_t capacity) {
  return copy_name(argument, text, capacity);
}

// The arguments are Shift-JIS already (take_arguments).
void take_console_text(char* /*argument*/) {}

}  // namespace platform
