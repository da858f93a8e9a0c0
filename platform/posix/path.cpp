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
  if (used + n >= host_path_capacity) return false;
  std::memcpy(host.text + used, bytes, n);
  used += n;
  return true;
}

// A lead byte and a byte that can follow it as a second byte: one
// double-byte character. A lead byte before anything else ("/", a control
// byte, the end) is a byte of its own.
bool is_double_byte(const char* p) {
  return is_sjis_lead(static_cast<unsigned char>(p[0])) && p[1] != '\0' &&
         is_sjis_trail(static_cast<unsigned char>(p[1]));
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
    p += 2;
    // "D:\A" and "D:A" both lie in the drive's directory: there is no
    // current directory per drive on this host.
    if (*p != '\\' && *p != '/' && *p != '\0' && !append(host, used, "/", 1))
      return Status::failure(ENAMETOOLONG);
  }
  while (*p != '\0') {
    const unsigned char c = static_cast<unsigned char>(*p);
    const std::size_t n = is_double_byte(p) ? 2 : 1;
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
  bool behind_lone_lead = false;
  for (std::size_t i = 0; i <= n;) {
    if (is_double_byte(host_path + i)) {
      dos[i] = host_path[i];
      dos[i + 1] = host_path[i + 1];
      i += 2;
      behind_lone_lead = false;
      continue;
    }
    // A "/" behind a lone lead byte stays: as "\\" it would be read as that
    // byte's second half, and DOS takes "/" for a separator too.
    dos[i] = host_path[i] == '/' && !behind_lone_lead ? '\\' : host_path[i];
    behind_lone_lead = is_sjis_lead(static_cast<unsigned char>(host_path[i]));
    ++i;
  }
  return Status();
}

Status own_program_path(char* dos, std::size_t capacity) {
  char host[host_path_capacity];
  ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
  if (n <= 0) return Status::failure(errno);
  host[n] = '\0';
  return to_dos_path(host, dos, capacity);
}

}  // namespace platform
