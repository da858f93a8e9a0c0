// On DOS a DOS path is the host path: it goes to the system as it is.
#include "platform/path.h"

#include <cerrno>
#include <cstring>

#include "platform/dos/runtime/runtime.h"

namespace platform {

namespace {

Status copy_path(const char* from, char* to, std::size_t capacity) {
  const std::size_t n = std::strlen(from);
  if (n >= capacity) return Status::failure(ENAMETOOLONG);
  std::memcpy(to, from, n + 1);
  return Status();
}

}  // namespace

Status to_host_path(const char* dos_path, HostPath& host) { return copy_path(dos_path, host.text, sizeof host.text); }

Status to_host_form(const char* dos_path, char* text, std::size_t capacity) {
  return copy_path(dos_path, text, capacity);
}

// Drives are real.
bool unmapped_drive(const char* /*dos_path*/, char* /*variable*/) { return false; }

Status to_dos_path(const char* host_path, char* dos, std::size_t capacity) {
  return copy_path(host_path, dos, capacity);
}

Status own_program_path(char* dos, std::size_t capacity) {
  const char* path = dos_runtime::program_path();
  // DOS before 3.0 does not pass it.
  if (*path == '\0') return Status::failure(ENOENT);
  return copy_path(path, dos, capacity);
}

}  // namespace platform
