#include "platform/path.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace platform {

bool to_host_path(const char* dos_path, std::string& host_path) {
  host_path.clear();
  const char* p = dos_path;
  if (std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    char name[] = "DOS_DRIVE_X";
    name[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    const char* root = std::getenv(name);
    if (root == nullptr || *root == '\0') return false;
    host_path = root;
    p += 2;
    // "D:\A" and "D:A" both lie in the drive's directory: there is no
    // current directory per drive on this host.
    if (*p != '\\' && *p != '/' && *p != '\0') host_path += '/';
  }
  while (*p != '\0') {
    unsigned char c = static_cast<unsigned char>(*p);
    if (is_sjis_lead(c) && p[1] != '\0') {
      host_path += p[0];
      host_path += p[1];
      p += 2;
      continue;
    }
    host_path += c == '\\' ? '/' : static_cast<char>(c);
    ++p;
  }
  return true;
}

std::string to_dos_path(const std::string& host_path) {
  std::string dos = host_path;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

std::string own_program_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = '\0';
  return to_dos_path(buf);
}

}  // namespace platform
