#include "platform/work_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fault.h"
#include "platform/path.h"

namespace platform {

const char* system_temporary_directory() {
  struct stat st;
  return stat("/tmp", &st) == 0 && S_ISDIR(st.st_mode) ? "\\tmp" : nullptr;
}

Status system_temporary_directory_writable() {
  return access("/tmp", W_OK | X_OK) == 0 ? Status() : Status::failure(errno);
}

Status private_work_subdirectory(const char* dos_dir, const char* prefix, char* subdirectory) {
  subdirectory[0] = '\0';
  if (fault::next_operation_fails()) return Status::failure(EACCES);
  HostPath host;
  struct stat st;
  if (!to_host_path(dos_dir, host) || stat(host.text[0] == '\0' ? "." : host.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode))
    return Status();
  // Others can write there when its mode lets them, or when it belongs to
  // another user (root apart), who can change its mode at will.
  const bool shared = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != geteuid() && st.st_uid != 0);
  if (!shared) return Status();
  int n = std::snprintf(subdirectory, work_subdirectory_capacity, "%s-%lu", prefix,
                        static_cast<unsigned long>(geteuid()));
  if (n < 0 || static_cast<std::size_t>(n) >= work_subdirectory_capacity) return Status::failure(ENAMETOOLONG);
  std::size_t used = std::strlen(host.text);
  if (used > 0 && host.text[used - 1] != '/') host.text[used++] = '/';
  if (used + static_cast<std::size_t>(n) >= host_path_capacity) return Status::failure(ENAMETOOLONG);
  std::memcpy(host.text + used, subdirectory, static_cast<std::size_t>(n) + 1);
  if (mkdir(host.c_str(), 0700) != 0 && errno != EEXIST) return Status::failure(errno);
  // Whatever stands under the name now must be the user's own directory,
  // not a link and not open to anyone else.
  if (lstat(host.c_str(), &st) != 0) return Status::failure(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) return Status::failure(EPERM);
  return Status();
}

}  // namespace platform
