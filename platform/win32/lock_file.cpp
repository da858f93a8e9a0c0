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

LockFile::Acquired LockFile::acquire(const char* dos_path) {
  release();
  win32::WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return {Outcome::failed, s};
  if (fault::next_operation_fails()) return {Outcome::failed, Status::failure(EACCES)};
  // Read-write to note the holder; a lock file of another user may only be
  // readable, which still locks.
  Status why;
  HANDLE h = open_lock_file(path.c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, why);
  bool writable = h != INVALID_HANDLE_VALUE;
  if (!writable && why.reason() == EACCES) {
    // A directory under the name is refused as access; a missing file that
    // cannot be made has a directory that may not be written.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {Outcome::not_creatable, why};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {Outcome::not_a_file, Status::failure(EISDIR)};
    h = open_lock_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, why);
  }
  if (h == INVALID_HANDLE_VALUE) return {why.reason() == ELOOP ? Outcome::not_a_file : Outcome::failed, why};
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return {Outcome::not_a_file, Status::failure(EINVAL)};
  }
  if (Status locked = win32::lock_exclusive(h, false); !locked) {
    CloseHandle(h);
    if (locked.reason() == EWOULDBLOCK) return {Outcome::busy, locked};
    if (locked.reason() == ENOTSUP) return {Outcome::no_locks_here, locked};
    return {Outcome::failed, locked};
  }
  if (writable) {
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
    DWORD put = 0;
    if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(h))
      (void)WriteFile(h, text, static_cast<DWORD>(n), &put, nullptr);
  }
  fd_ = win32::int_of(h);
  return {Outcome::held, Status()};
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
