/*
 * Takes the lock with LockFileEx and reports contention as EWOULDBLOCK.
 */
#include "platform/win32/handles.h"

#include <cerrno>

#include "platform/win32/errors.h"

namespace platform::win32 {

Status lock_exclusive(HANDLE handle, bool wait) {
  OVERLAPPED far_byte = {};
  // The two halves form offset 0x7FFFFFFFFFFFFFFE, so the single locked byte ends just at the
  // largest signed 64-bit value.
  far_byte.Offset = 0xFFFFFFFE;
  far_byte.OffsetHigh = 0x7FFFFFFF;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(handle, flags, 0, 1, 0, &far_byte)) return Status();
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Status::failure(EWOULDBLOCK);
  return Status::failure(errno_of(error));
}

}  // namespace platform::win32
