#include "platform/path.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/host_names.h"

namespace platform {

namespace {

// Appends n bytes at `used`; false when they do not fit with a terminator.
bool append(char* text, std::size_t capacity, std::size_t& used, const char* bytes, std::size_t n) {
  if (used + n >= capacity) return false;
  std::memcpy(text + used, bytes, n);
  used += n;
  return true;
}

// A lead byte and a byte that can follow it as a second byte: one
// double-byte character.
bool is_double_byte(const char* p) {
  return is_sjis_lead(static_cast<unsigned char>(p[0])) && p[1] != '\0' &&
         is_sjis_trail(static_cast<unsigned char>(p[1]));
}

// The variable that maps drive `letter`, into `name` of 12 bytes.
void drive_variable(char letter, char* name) {
  std::memcpy(name, "DOS_DRIVE_X", 12);
  name[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

bool names_drive(const char* dos_path) {
  return std::isalpha(static_cast<unsigned char>(dos_path[0])) && dos_path[1] == ':';
}

}  // namespace

Status to_host_form(const char* dos_path, char* text, std::size_t capacity) {
  std::size_t used = 0;
  text[0] = '\0';
  const char* p = dos_path;
  if (names_drive(p)) {
    char name[12];
    drive_variable(p[0], name);
    const char* root = std::getenv(name);
    if (root == nullptr || *root == '\0') return Status::failure(ENOENT);
    // The mapping is a host name: it comes in as any other does.
    char root_form[host_path_capacity];
    if (Status s = posix::utf8_to_sjis(root, root_form, sizeof root_form); !s) return s;
    if (!append(text, capacity, used, root_form, std::strlen(root_form))) return Status::failure(ENAMETOOLONG);
    p += 2;
    // "D:\A" and "D:A" both lie in the drive's directory: there is no
    // current directory per drive on this host.
    if (*p != '\\' && *p != '/' && *p != '\0' && !append(text, capacity, used, "/", 1))
      return Status::failure(ENAMETOOLONG);
  }
  while (*p != '\0') {
    const std::size_t n = is_double_byte(p) ? 2 : 1;
    const bool ok = n == 1 && *p == '\\' ? append(text, capacity, used, "/", 1) : append(text, capacity, used, p, n);
    if (!ok) return Status::failure(ENAMETOOLONG);
    p += n;
  }
  text[used] = '\0';
  return Status();
}

Status to_host_path(const char* dos_path, HostPath& host) {
  char form[host_path_capacity];
  host.text[0] = '\0';
  if (Status s = to_host_form(dos_path, form, sizeof form); !s) return s;
  return posix::sjis_to_utf8(form, std::strlen(form), host.text, sizeof host.text);
}

Status to_dos_path(const char* host_path, char* dos, std::size_t capacity) {
  if (Status s = posix::utf8_to_sjis(host_path, dos, capacity); !s) return s;
  for (char* p = dos; *p != '\0';) {
    if (is_double_byte(p)) {
      p += 2;
      continue;
    }
    if (*p == '/') *p = '\\';
    ++p;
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

bool unmapped_drive(const char* dos_path, char* variable) {
  if (!names_drive(dos_path)) return false;
  drive_variable(dos_path[0], variable);
  const char* root = std::getenv(variable);
  return root == nullptr || *root == '\0';
}

}  // namespace platform
