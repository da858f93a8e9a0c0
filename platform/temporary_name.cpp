/*
 * Writes the fixed part of a temporary name and recognises finished names; the caller of
 * start_temporary_name must still fill the eight bytes before the terminator.
 */
#include "platform/temporary_name.h"

#include <cerrno>
#include <cstring>

namespace platform {

Status start_temporary_name(const char* dos_target, char* dos_path, std::size_t capacity, std::size_t& n) {
  n = std::strlen(dos_target);
  // A target of 5 bytes needs a capacity of 5 + 10 + 1 = 16, terminator included.
  if (n + temporary_suffix + 1 > capacity) return Status::failure(ENAMETOOLONG);
  std::memcpy(dos_path, dos_target, n);
  std::memcpy(dos_path + n, ".~", 2);
  dos_path[n + temporary_suffix] = '\0';
  return Status();
}

bool is_temporary_of(const char* entry, const char* base, std::size_t base_length) {
  // The length is compared first, which keeps the fixed offsets inside the entry.
  if (std::strlen(entry) != base_length + temporary_suffix || std::memcmp(entry, base, base_length) != 0 ||
      entry[base_length] != '.' || entry[base_length + 1] != '~')
    return false;
  for (const char* p = entry + base_length + 2; *p != '\0'; ++p)
    if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9'))) return false;
  return true;
}

}  // namespace platform
