// The DOS error numbers of a failed program start, from the reasons (errno
// values) that every host's layer gives.
#include <cerrno>

#include "platform/process.h"

namespace platform {

int dos_error_of(Status failed_start) {
  switch (failed_start.reason()) {
    case ENOENT: return dos_file_not_found;
    case ENOTDIR: return dos_path_not_found;
    case EACCES: case EPERM: return 5;   // access denied
    case ENOMEM: case E2BIG: return 8;   // not enough memory
    case ENOEXEC: return 11;             // invalid format
    default: return 31;                  // general failure
  }
}

}  // namespace platform
