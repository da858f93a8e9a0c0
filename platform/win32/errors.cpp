/*
 * Turns Win32 error codes into errno values, and errno values into fixed texts. A failed call goes
 * through last_failure and errno_of into a Status, whose text error_text looks up only when asked.
 * A value newly returned by errno_of needs a row in reason_texts as well, or its wording comes
 * from the C library. Linking this code in also sets the error mode of the whole process during
 * static initialisation.
 */
#include "platform/win32/errors.h"

#include <cerrno>
#include <cstring>

namespace platform::win32 {

namespace {

// A request that meets a drive that is not ready, or a missing disk, fails
// at once instead of asking the user in a dialog box. Children start with
// the system's default mode (CREATE_DEFAULT_ERROR_MODE).
[[maybe_unused]] const UINT previous_error_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

// The text is a string literal, so error_text can hand out the pointer for the whole run.
struct Reason {
  int number;
  const char* text;
};

// The texts the programs show on Linux, for every reason this layer gives.
constexpr Reason reason_texts[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {E2BIG, "Argument list too long"},
    {ENOEXEC, "Exec format error"},
    {EBADF, "Bad file descriptor"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {EMFILE, "Too many open files"},
    {ENOSPC, "No space left on device"},
    {EROFS, "Read-only file system"},
    {EPIPE, "Broken pipe"},
    {ENAMETOOLONG, "File name too long"},
    {ENOSYS, "Function not implemented"},
    {ENOTEMPTY, "Directory not empty"},
    {EILSEQ, "Invalid or incomplete multibyte or wide character"},
    {ELOOP, "Too many levels of symbolic links"},
    {EOVERFLOW, "Value too large for defined data type"},
    {EWOULDBLOCK, "Resource temporarily unavailable"},
    {ENOTSUP, "Operation not supported"},
    {EOPNOTSUPP, "Operation not supported"},
    {ETIMEDOUT, "Connection timed out"},
    {ECONNREFUSED, "Connection refused"},
};

}  // namespace

// Several codes share one errno value, so a caller that must tell them apart tests the Win32 code
// first, as replace_file does before it falls back to the classic replace. ERROR_SUCCESS has no
// case and becomes EIO, so the result is never 0.
int errno_of(DWORD win32_error) {
  switch (win32_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:  // a drive that is not there
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    // A file that another program holds open without sharing thus reads the same as one the user
    // has no rights to.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
      return EPERM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_INVALID_EXE_SIGNATURE:
      return ENOEXEC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_BUSY:
    case ERROR_CURRENT_DIRECTORY:
      return EBUSY;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
    // File::read_some takes this code as the end of the input before it could get here, so its
    // callers do not see EPIPE for it.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NO_UNICODE_TRANSLATION:
      return EILSEQ;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return ENOTSUP;
    default:
      return EIO;  // a device or file system fault
  }
}

// Call this before anything that may change the thread's last error; File::is_named and
// follow_links take the reason first and call CloseHandle after.
Status last_failure() { return Status::failure(errno_of(GetLastError())); }

}  // namespace platform::win32

namespace platform {

const char* error_text(int reason) {
  // The first match wins. Where a host gives EAGAIN and EWOULDBLOCK one number, or ENOTSUP and
  // EOPNOTSUPP, both rows hold the same text, so their order does not matter.
  for (const auto& r : win32::reason_texts)
    if (r.number == reason) return r.text;
  // Numbers without a row, 0 among them, end here; a later strerror call may overwrite this text.
  return std::strerror(reason);
}

}  // namespace platform
