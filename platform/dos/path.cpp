// On DOS a DOS path is the host path: it goes to the system as it is.
#include "platform/path.h"

#include <cerrno>
#include <cstring>

#include "platform/dos/runtime/runtime.h"
#include "platform/name_copy.h"

namespace platform {

Status to_host_path(const char* dos_path, HostPath& host) { return copy_name(dos_path, host.text, sizeof host.text); }

Status to_host_form(const char* dos_path, char* text, std::size_t capacity) {
  return copy_name(dos_path, text, capacity);
}

// Drives are real.
bool unmapped_drive(const char* /*dos_path*/, char* /*variable*/) { return false; }

Status to_dos_path(const char* host_path, char* dos, std::size_t capacity) {
  return copy_name(host_path, dos, capacity);
}

Status own_program_path(char* dos, std::size_t capacity) {
  const char* path = dos_runtime::program_path();
  // DOS before 3.0 does not pass it.
  if (*path == '\0') return Status::failure(ENOENT);
  return copy_name(path, dos, capacity);
}

}  // namespace platform
