/*
 * Answers lookups of single variables and builds, once, a null-terminated pointer table over the
 * runtime's environment block.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos/runtime/runtime.h"
#include "platform/name_copy.h"

namespace platform {

const char* get_environment(const char* name) { return std::getenv(name); }

Status get_environment_path(const char* name, char* text, std::size_t capacity) {
  const char* value = std::getenv(name);
  // An unset variable gives the same empty text as an empty one.
  return copy_name(value != nullptr ? value : "", text, capacity);
}

char* const* environment_strings() {
  static char** strings;
  if (strings != nullptr) return strings;
  const char* all = dos_runtime::environment();
  std::size_t count = 0;
  // The strings lie end to end, and an empty one closes the block.
  for (const char* p = all; *p != '\0'; p += std::strlen(p) + 1) ++count;
  strings = static_cast<char**>(std::malloc((count + 1) * sizeof(char*)));
  if (strings == nullptr) {
    // `strings` stays null here, so a later call tries again.
    static char* none[] = {nullptr};
    return none;
  }
  count = 0;
  for (const char* p = all; *p != '\0'; p += std::strlen(p) + 1) strings[count++] = const_cast<char*>(p);
  strings[count] = nullptr;
  return strings;
}

}  // namespace platform
