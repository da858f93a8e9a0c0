#include "platform/work_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path.h"

namespace platform {

bool private_work_subdirectory(const char* dos_dir, const char* prefix, std::string& subdirectory) {
  subdirectory.clear();
  std::string host;
  struct stat st;
  if (!to_host_path(dos_dir, host) || stat(host.empty() ? "." : host.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode))
    return true;
  // Others can write there when its mode lets them, or when it belongs to
  // another user (root apart), who can change its mode at will.
  const bool shared = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != geteuid() && st.st_uid != 0);
  if (!shared) return true;
  std::string name = std::string(prefix) + "-" + std::to_string(geteuid());
  subdirectory = name;
  if (!host.empty() && host.back() != '/') host += '/';
  host += name;
  if (mkdir(host.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Whatever stands under the name now must be the user's own directory,
  // not a link and not open to anyone else.
  if (lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0)
    return false;
  return true;
}

}  // namespace platform
