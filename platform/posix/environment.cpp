/*
 * Reads the process environment, giving values as they stand or, for paths, converted to
 * Shift-JIS.
 */
#include "platform/environment.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/posix/host_names.h"

namespace platform {

const char* get_environment(const char* name) { return std::getenv(name); }

char* const* environment_strings() { return environ; }

Status get_environment_path(const char* name, char* text, std::size_t capacity) {
  const char* value = std::getenv(name);
  // An unset variable reads as an empty one.
  return posix::utf8_to_sjis(value != nullptr ? value : "", text, capacity);
}

}  // namespace platform
