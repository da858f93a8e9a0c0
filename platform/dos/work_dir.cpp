// DOS has one user and no temporary directory of its own.
#include "platform/work_dir.h"

#include <cerrno>

namespace platform {

const char* system_temporary_directory() { return nullptr; }

// There is none to write to.
Status system_temporary_directory_writable() { return Status::failure(ENOENT); }

// Nobody else can write to a DOS directory: the work files go where they
// are.
Status private_work_subdirectory(const char* /*dos_dir*/, const char* /*prefix*/, char* subdirectory) {
  subdirectory[0] = '\0';
  return Status();
}

}  // namespace platform
