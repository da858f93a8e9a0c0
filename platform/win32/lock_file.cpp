#include "platform/lock_file.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/fault.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens the lock file itself, never what a link there points to: a link
// fails with ELOOP.
HANDLE open_lock_file(const wchar_t* path, DWORD rights, DWORD disposition, Status& why) {
  HANDLE h = CreateFileW(path, rights, share_all, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = win32::last_failure();
    return h;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(h);
    why = Status::failure(ELOOP);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace

LockFile::~LockFile() { release(); }

Status LockFile::acquire(const char* dos_path) {
  release();
  win32::WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return Status::failure(EACCES);
  // Read-write to note the holder; a lock file of another user may only be
  // readable, which still locks.
  Status why;
  HANDLE h = open_lock_file(path.c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, why);
  bool writable = h != INVALID_HANDLE_VALUE;
  if (!writable && why.reason() == EACCES) h = open_lock_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, why);
  if (h == INVALID_HANDLE_VALUE) return why;
  if (Status held = win32::lock_exclusive(h, false); !held) {
    CloseHandle(h);
    return held;
  }
  if (writable) {
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
    DWORD put = 0;
    if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(h))
      (void)WriteFile(h, text, static_cast<DWORD>(n), &put, nullptr);
  }
  fd_ = win32::int_of(h);
  return Status();
}

void LockFile::release() {
  if (fd_ < 0) return;
  // No id is left behind for the next holder's rivals to read as its own.
  HANDLE h = win32::handle_of(fd_);
  if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0) (void)SetEndOfFile(h);
  CloseHandle(h);  // drops the lock; the file stays for the next holder
  fd_ = -1;
}

long LockFile::holder(const char* dos_path) {
  win32::WidePath path;
  if (!win32::to_wide_path(dos_path, path)) return 0;
  Status why;
  HANDLE h = open_lock_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, why);
  if (h == INVALID_HANDLE_VALUE) return 0;
  char text[24];
  DWORD n = 0;
  const BOOL got = ReadFile(h, text, sizeof text - 1, &n, nullptr);
  CloseHandle(h);
  if (!got || n == 0) return 0;
  text[n] = '\0';
  long pid = std::strtol(text, nullptr, 10);
  return pid > 0 ? pid : 0;
}

}  // namespace platform
