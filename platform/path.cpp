/*
 * Translates between DOS and host paths byte by byte in the caller's fixed buffers. Towards the
 * host, a drive prefix is swapped for its mapped directory and the rest is appended with its
 * separators turned; the way back turns separators only and restores no drive letter.
 */
#include "platform/path.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Appends n bytes at `used`; false when they do not fit with a terminator.
bool append(HostPath& host, std::size_t& used, const char* bytes, std::size_t n) {
  // Equality fails too, which keeps `used` below the capacity, so the closing terminator has room.
  if (used + n >= host_path_capacity) return false;
  std::memcpy(host.text + used, bytes, n);
  used += n;
  return true;
}

}  // namespace

Status to_host_path(const char* dos_path, HostPath& host) {
  std::size_t used = 0;
  host.text[0] = '\0';
  const char* p = dos_path;
  if (std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    char name[] = "DOS_DRIVE_X";
    name[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    const char* root = std::getenv(name);
    if (root == nullptr || *root == '\0') return Status::failure(ENOENT);
    if (!append(host, used, root, std::strlen(root))) return Status::failure(ENAMETOOLONG);
    // With DOS_DRIVE_D=/data, "D:\A" and "D:A" both give "/data/A".
    p += 2;
    // "D:\A" and "D:A" both lie in the drive's directory: there is no
    // current directory per drive on this host.
    if (*p != '\\' && *p != '/' && *p != '\0' && !append(host, used, "/", 1))
      return Status::failure(ENAMETOOLONG);
  }
  while (*p != '\0') {
    const unsigned char c = static_cast<unsigned char>(*p);
    // A lead byte just before the terminator counts as one byte, so the loop never steps past the
    // end.
    const std::size_t n = is_sjis_lead(c) && p[1] != '\0' ? 2 : 1;
    const bool ok = n == 1 && c == '\\' ? append(host, used, "/", 1) : append(host, used, p, n);
    if (!ok) return Status::failure(ENAMETOOLONG);
    p += n;
  }
  host.text[used] = '\0';
  return Status();
}

Status to_dos_path(const char* host_path, char* dos, std::size_t capacity) {
  const std::size_t n = std::strlen(host_path);
  if (n >= capacity) return Status::failure(ENAMETOOLONG);
  // Copies the terminator too; "/" (0x2F) is never a second byte in Shift-JIS, so no character is
  // split.
  for (std::size_t i = 0; i <= n; ++i) dos[i] = host_path[i] == '/' ? '\\' : host_path[i];
  return Status();
}

Status own_program_path(char* dos, std::size_t capacity) {
  char host[host_path_capacity];
  // readlink adds no terminator, hence the byte held back.
  ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
  if (n <= 0) return Status::failure(errno);
  host[n] = '\0';
  return to_dos_path(host, dos, capacity);
}

}  // namespace platform
