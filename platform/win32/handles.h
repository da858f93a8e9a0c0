// File handles in the int slots of File and LockFile, and the lock that
// both take.
#pragma once
#include <windows.h>

#include "platform/status.h"

namespace platform::win32 {

// Kernel handles have 32 significant bits (that is what lets 32- and
// 64-bit processes share them), so a handle keeps in an int; -1 stands for
// none, as INVALID_HANDLE_VALUE does.
inline int int_of(HANDLE handle) { return HandleToLong(handle); }
inline HANDLE handle_of(int value) { return LongToHandle(value); }

// Takes an exclusive lock that the system drops when the handle is closed or
// the process ends. Windows locks bar others' reads and writes of the
// bytes they cover, so the lock covers one byte far beyond any data: it
// bars only the other holders, as a lock on the whole file does on POSIX.
// Without waiting it fails with EWOULDBLOCK while another holds it.
Status lock_exclusive(HANDLE handle, bool wait);

}  // namespace platform::win32
