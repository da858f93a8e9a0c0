// On Windows a DOS path is a host path as it stands: drive letters are real,
// and "\" and "/" both separate directories. Only the encoding changes, at
// each wide call (wide_text.h).
#include "platform/path.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/name_copy.h"
#include "platform/win32/errors.h"
#include "platform/win32/wide_text.h"

namespace platform {

Status to_host_path(const char* dos_path, HostPath& host) {
  const std::size_t n = std::strlen(dos_path);
  if (n >= host_path_capacity) {
    host.text[0] = '\0';
    return Status::failure(ENAMETOOLONG);
  }
  std::memcpy(host.text, dos_path, n + 1);
  return Status();
}

Status to_host_form(const char* dos_path, char* text, std::size_t capacity) {
  return copy_name(dos_path, text, capacity);
}

bool unmapped_drive(const char* /*dos_path*/, char* /*variable*/) { return false; }

Status to_dos_path(const char* host_path, char* dos, std::size_t capacity) {
  const std::size_t n = std::strlen(host_path);
  if (n >= capacity) return Status::failure(ENAMETOOLONG);
  std::memcpy(dos, host_path, n + 1);
  return Status();
}

Status own_program_path(char* dos, std::size_t capacity) {
  win32::WidePath wide;
  const DWORD n = GetModuleFileNameW(nullptr, wide.text, host_path_capacity);
  if (n == 0) return win32::last_failure();
  if (n >= host_path_capacity) return Status::failure(ENAMETOOLONG);
  return win32::to_shift_jis(wide.text, dos, capacity, win32::Unmapped::fail);
}

}  // namespace platform
