// The name conversion of a host whose names are the programs' own
// Shift-JIS (Windows, after its wide calls, and DOS): a whole copy.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/status.h"

namespace platform {

// `from` into `to` of `capacity` bytes; ENAMETOOLONG, and `to` empty, when
// it does not fit with its terminator.
inline Status copy_name(const char* from, char* to, std::size_t capacity) {
  const std::size_t n = std::strlen(from);
  if (n >= capacity) {
    if (capacity > 0) to[0] = '\0';
    return Status::failure(ENAMETOOLONG);
  }
  std::memcpy(to, from, n + 1);
  return Status();
}

}  // namespace platform
