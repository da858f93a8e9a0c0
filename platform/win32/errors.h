// Win32 error codes as the errno values every caller of this layer sees.
#pragma once
#include <windows.h>

#include "platform/status.h"

namespace platform::win32 {

// The errno value that stands for a Win32 error code.
int errno_of(DWORD win32_error);

// The failure of the last failed Win32 call (GetLastError), as an errno
// value; never success.
Status last_failure();

}  // namespace platform::win32
