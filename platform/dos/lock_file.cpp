// DOS runs one program at a time: no other run can share a file with this
// one until it has ended, so it keeps no lock and no lock file.
#include "platform/lock_file.h"

namespace platform {

LockFile::~LockFile() { release(); }

LockFile::Acquired LockFile::acquire(const char* /*dos_path*/) { return {Outcome::not_needed, Status()}; }

void LockFile::release() { fd_ = -1; }

long LockFile::holder(const char* /*dos_path*/) { return 0; }

}  // namespace platform
