// DOS has one user and no temporary directory of its own.
#include "platform/work_dir.h"

namespace platform {

const char* system_temporary_directory() { return nullptr; }

// Nobody else can write to a DOS directory: the work files go where they
// are.
Status private_work_subdirectory(const char* /*dos_dir*/, const char* /*prefix*/, char* subdirectory) {
  subdirectory[0] = '\0';
  return Status();
}

}  // namespace platform
