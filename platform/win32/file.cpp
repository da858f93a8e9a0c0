#include "platform/file.h"

#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <utility>

#include "platform/fault.h"
#include "platform/path.h"
#include "platform/sjis.h"
#include "platform/temporary_name.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/security.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

using win32::handle_of;
using win32::int_of;
using win32::last_failure;
using win32::WidePath;

// A seam failure stands for a file that cannot be reached.
Status injected() { return Status::failure(EACCES); }

// Others may read, write, rename and delete a file while it is open here,
// as they may on POSIX; so a replace_file by another run never fails on it.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Eight letters and digits no one can foresee.
bool random_letters(char out[8]) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8];
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
  for (int i = 0; i < 8; ++i) out[i] = letters[bytes[i] % 36];
  return true;
}

// The last separator of a DOS path ("\\" or "/", found as whole
// characters), or null.
const char* last_separator(const char* path) {
  const char* last = nullptr;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') last = p;
    else if (is_sjis_lead(static_cast<unsigned char>(*p)) && p[1] != '\0') ++p;
  }
  return last;
}

// The directory part of a DOS path, without its closing separator ("." when
// there is none, "X:" for a path on a drive's current directory), into
// `dir`.
void directory_of(const char* path, HostPath& dir) {
  const char* last = last_separator(path);
  std::size_t n = 0;
  if (last != nullptr) n = static_cast<std::size_t>(last - path) + (last == path || (last == path + 2 && path[1] == ':'));
  else if (path[0] != '\0' && path[1] == ':') n = 2;
  if (n == 0) {
    std::memcpy(dir.text, ".", 2);
    return;
  }
  std::memcpy(dir.text, path, n);
  dir.text[n] = '\0';
}

// FILE_RENAME_INFO as the "Ex" class takes it (Windows 10 1607 and later).
constexpr FILE_INFO_BY_HANDLE_CLASS file_rename_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD rename_replace_if_exists = 0x1, rename_posix_semantics = 0x2;
struct RenameInformation {
  DWORD flags;
  HANDLE root_directory;
  DWORD name_bytes;
  wchar_t name[host_path_capacity + 8];
};

// Puts `from` in the place of `to` with POSIX semantics: the name passes
// even while others have the old file open (they keep reading it), where
// the classic replace is refused. Written through, as MoveFileEx's
// MOVEFILE_WRITE_THROUGH does it. The Win32 error, ERROR_SUCCESS when done.
DWORD replace_with_posix_semantics(const wchar_t* from, const wchar_t* to) {
  static RenameInformation rename;
  // The new name as the kernel takes it: "\??\" and the full path.
  std::memcpy(rename.name, L"\\??\\", 4 * sizeof(wchar_t));
  const DWORD n = GetFullPathNameW(to, host_path_capacity, rename.name + 4, nullptr);
  if (n == 0) return GetLastError();
  if (n >= host_path_capacity) return ERROR_FILENAME_EXCED_RANGE;
  if (std::wcsncmp(rename.name + 4, L"\\\\", 2) == 0) {  // \\server\share: \??\UNC\server\share
    std::wmemmove(rename.name + 8, rename.name + 6, n - 1);
    std::memcpy(rename.name + 4, L"UNC\\", 4 * sizeof(wchar_t));
  }
  rename.flags = rename_replace_if_exists | rename_posix_semantics;
  rename.root_directory = nullptr;
  rename.name_bytes = static_cast<DWORD>(std::wcslen(rename.name) * sizeof(wchar_t));
  HANDLE h = CreateFileW(from, DELETE | SYNCHRONIZE | GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                         FILE_FLAG_WRITE_THROUGH, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD result = ERROR_SUCCESS;
  if (!SetFileInformationByHandle(h, file_rename_info_ex, &rename, sizeof rename)) result = GetLastError();
  else if (!FlushFileBuffers(h)) result = GetLastError();
  CloseHandle(h);
  return result;
}

}  // namespace

Status File::open(const char* dos_path, Access access) {
  WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Status::failure(EISDIR);
  // A read-write open of a read-only file fails as DOS's does.
  const DWORD rights = GENERIC_READ | (access == Access::read_write ? GENERIC_WRITE : 0);
  HANDLE h = CreateFileW(path.c_str(), rights, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_failure();
  return adopt(int_of(h));
}

Status File::create(const char* dos_path) {
  WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, share_all, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_failure();
  return adopt(int_of(h));
}

Status File::create_new_private(const char* dos_path) {
  WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
  win32::UserOnlyAccess user_only;
  if (Status s = user_only.build(); !s) return s;
  if (fault::next_operation_fails()) return injected();
  // CREATE_NEW fails on any name that is taken, a link's too.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, share_all, user_only.attributes(), CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_failure();
  return adopt(int_of(h));
}

Status File::create_temporary_beside(const char* dos_target, Permissions permissions, char* dos_path,
                                     std::size_t capacity) {
  std::size_t n = 0;
  if (Status s = start_temporary_name(dos_target, dos_path, capacity, n); !s) return s;
  win32::UserOnlyAccess user_only;
  if (permissions == Permissions::user_only) {
    if (Status s = user_only.build(); !s) return s;
  }
  SECURITY_ATTRIBUTES* security = permissions == Permissions::user_only ? user_only.attributes() : nullptr;
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (!random_letters(dos_path + n + 2)) return Status::failure(EIO);
    WidePath path;
    if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
    if (fault::next_operation_fails()) return injected();
    // The rights to give it the access list and owner of the file it will
    // replace (take_permissions_of).
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC | WRITE_OWNER, share_all, security,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return adopt(int_of(h));
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Status::failure(win32::errno_of(error));
  }
  return Status::failure(EEXIST);
}

Status File::lock(Wait wait) {
  if (fd_ < 0) return Status::failure(EBADF);
  return win32::lock_exclusive(handle_of(fd_), wait == Wait::yes);
}

Result<bool> File::is_named(const char* dos_path) {
  if (fd_ < 0) return Status::failure(EBADF);
  WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
  BY_HANDLE_FILE_INFORMATION mine, named;
  if (!GetFileInformationByHandle(handle_of(fd_), &mine)) return last_failure();
  HANDLE other = CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    return Status::failure(win32::errno_of(error));
  }
  const BOOL got = GetFileInformationByHandle(other, &named);
  const Status why = got ? Status() : last_failure();
  CloseHandle(other);
  if (!why) return why;
  return mine.dwVolumeSerialNumber == named.dwVolumeSerialNumber && mine.nFileIndexHigh == named.nFileIndexHigh &&
         mine.nFileIndexLow == named.nFileIndexLow;
}

Status File::take_permissions_of(const char* dos_path) {
  if (fd_ < 0) return Status::failure(EBADF);
  WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
  PSID owner = nullptr, group = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                              DACL_SECURITY_INFORMATION,
                                          &owner, &group, &dacl, nullptr, &descriptor);
  if (got != ERROR_SUCCESS) return Status::failure(win32::errno_of(got));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION dacl_kind = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                                                         ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
  HANDLE h = handle_of(fd_);
  // Owner and group as far as this user may give them (as on POSIX, a user
  // who may not give the file away keeps it); the access list must be had.
  (void)SetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr);
  (void)SetSecurityInfo(h, SE_FILE_OBJECT, GROUP_SECURITY_INFORMATION, nullptr, group, nullptr, nullptr);
  const DWORD set = SetSecurityInfo(h, SE_FILE_OBJECT, dacl_kind, nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
  if (set != ERROR_SUCCESS) return Status::failure(win32::errno_of(set));
  return Status();
}

Result<std::size_t> File::read_some(void* buffer, std::size_t n) {
  DWORD got = 0;
  if (ReadFile(handle_of(fd_), buffer, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)), &got, nullptr))
    return static_cast<std::size_t>(got);
  const DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return std::size_t{0};  // the writer is gone: the end
  return Status::failure(win32::errno_of(error));
}

Status File::put(const unsigned char* bytes, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (fault::next_operation_fails()) return fail_writes(ENOSPC);
    DWORD wrote = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
    if (!WriteFile(handle_of(fd_), bytes + done, ask, &wrote, nullptr))
      return fail_writes(win32::errno_of(GetLastError()));
    if (wrote == 0) return fail_writes(ENOSPC);
    done += wrote;
  }
  return Status();
}

Status File::flush_to_disk() {
  if (fd_ < 0) return Status::failure(EBADF);
  if (Status s = flush_buffer(); !s) return s;
  if (fault::next_operation_fails()) return fail_writes(ENOSPC);
  if (!FlushFileBuffers(handle_of(fd_))) return fail_writes(win32::errno_of(GetLastError()));
  return Status();
}

Status File::close() {
  if (fd_ < 0) return Status::failure(EBADF);
  Status result = flush_buffer();
  if (fault::next_operation_fails() && result) result = Status::failure(ENOSPC);
  if (!CloseHandle(handle_of(fd_)) && result) result = last_failure();
  forget();
  return result;
}

// Whole-file reads.

Result<std::size_t> File::size() {
  if (fd_ < 0) return Status::failure(EBADF);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_of(fd_), &size)) return last_failure();
  return static_cast<std::size_t>(size.QuadPart);
}

// Blocks of memory: committed pages, which the system brings in as they
// are first touched.

void MemoryBlock::release() {
  if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
  base_ = nullptr;
  size_ = mapped_ = 0;
}

Status MemoryBlock::allocate(std::size_t n) {
  release();
  n = std::max<std::size_t>(n, 1);
  void* got = VirtualAlloc(nullptr, n, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (got == nullptr) return Status::failure(ENOMEM);
  base_ = static_cast<unsigned char*>(got);
  size_ = mapped_ = n;
  return Status();
}

// Windows names every file from its creation on, and no file can get a name
// later: these fail as the contract says a file system without unnamed
// files does, and a caller takes a temporary name instead.
Status File::create_unnamed_beside(const char* /*dos_target*/, Permissions /*permissions*/) {
  return Status::failure(EOPNOTSUPP);
}

Status File::link_beside(const char* /*dos_target*/, char* dos_path, std::size_t capacity) {
  if (capacity > 0) dos_path[0] = '\0';
  return Status::failure(fd_ < 0 ? EBADF : EOPNOTSUPP);
}

bool path_exists(const char* dos_path) {
  WidePath path;
  return win32::to_wide_path(dos_path, path) && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<unsigned> get_attributes(const char* dos_path) {
  WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return last_failure();
  // The system keeps DOS's bits: read-only, hidden, system, directory,
  // archive.
  return static_cast<unsigned>(a & 0x37);
}

Status make_directory(const char* dos_path) {
  WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  if (!CreateDirectoryW(path.c_str(), nullptr)) return last_failure();
  return Status();
}

Status delete_file(const char* dos_path) {
  WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  if (!DeleteFileW(path.c_str())) return last_failure();
  return Status();
}

Status replace_file(const char* from, const char* to) {
  WidePath a, b;
  if (Status s = win32::to_wide_path(from, a); !s) return s;
  if (Status s = win32::to_wide_path(to, b); !s) return s;
  if (fault::next_operation_fails()) return injected();
  const DWORD posix = replace_with_posix_semantics(a.c_str(), b.c_str());
  if (posix == ERROR_SUCCESS) return Status();
  if (posix != ERROR_INVALID_PARAMETER && posix != ERROR_NOT_SUPPORTED && posix != ERROR_INVALID_FUNCTION)
    return Status::failure(win32::errno_of(posix));
  // A Windows or file system without them: the classic replace, which
  // fails while the old file is open.
  if (!MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return last_failure();
  return Status();
}

Status link_file(const char* existing, const char* new_name) {
  WidePath a, b;
  if (Status s = win32::to_wide_path(existing, a); !s) return s;
  if (Status s = win32::to_wide_path(new_name, b); !s) return s;
  if (fault::next_operation_fails()) return injected();
  if (CreateHardLinkW(b.c_str(), a.c_str(), nullptr)) return Status();
  const DWORD error = GetLastError();
  // FAT and network drives without links answer "not supported".
  if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) return Status::failure(EPERM);
  return Status::failure(win32::errno_of(error));
}

Status flush_directory_of(const char* dos_path) {
  // The moves above are written through, which puts the directory entry on
  // the disk (Windows has no call that flushes a directory as such); what
  // is left is to tell that the directory is there.
  HostPath dir;
  directory_of(dos_path, dir);
  WidePath path;
  if (Status s = win32::to_wide_path(dir.text, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return last_failure();
  if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0) return Status::failure(ENOTDIR);
  return Status();
}

Status follow_links(const char* dos_path, char* dos_target, std::size_t capacity) {
  WidePath path;
  if (Status s = win32::to_wide_path(dos_path, path); !s) return s;
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return to_dos_path(dos_path, dos_target, capacity);
  // The system follows the links in opening the file and names what it
  // opened; it gives up on a loop.
  HANDLE h = CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_failure();
  WidePath final_path;
  const DWORD n = GetFinalPathNameByHandleW(h, final_path.text, host_path_capacity, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  const Status why = n != 0 ? Status() : last_failure();
  CloseHandle(h);
  if (!why) return why;
  if (n >= host_path_capacity) return Status::failure(ENAMETOOLONG);
  // "\\?\C:\dir" is C:\dir; "\\?\UNC\server\share" is \\server\share.
  const wchar_t* name = final_path.text;
  if (std::wcsncmp(name, L"\\\\?\\UNC\\", 8) == 0) {
    name += 6;
    final_path.text[6] = L'\\';
  } else if (std::wcsncmp(name, L"\\\\?\\", 4) == 0) {
    name += 4;
  }
  return win32::to_shift_jis(name, dos_target, capacity, win32::Unmapped::fail);
}

Status remove_abandoned_temporaries(const char* dos_target) {
  HostPath dir;
  directory_of(dos_target, dir);
  const char* separator = last_separator(dos_target);
  const char* base = separator != nullptr ? separator + 1
                                          : (dos_target[0] != '\0' && dos_target[1] == ':' ? dos_target + 2 : dos_target);
  const std::size_t base_length = std::strlen(base);
  // The directory, a separator, the target's name and "*".
  HostPath pattern;
  const std::size_t d = std::strlen(dir.text);
  if (d + 1 + base_length + 3 >= host_path_capacity) return Status::failure(ENAMETOOLONG);
  std::memcpy(pattern.text, dir.text, d);
  pattern.text[d] = '\\';
  std::memcpy(pattern.text + d + 1, base, base_length);
  std::memcpy(pattern.text + d + 1 + base_length, ".~*", 4);
  WidePath wide_pattern;
  if (Status s = win32::to_wide_path(pattern.text, wide_pattern); !s) return s;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(wide_pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? Status() : Status::failure(win32::errno_of(error));
  }
  do {
    char name[MAX_PATH * 2 + 1];
    if (!win32::to_shift_jis(entry.cFileName, name, sizeof name, win32::Unmapped::fail) ||
        !is_temporary_of(name, base, base_length) || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      continue;
    HostPath path;
    std::memcpy(path.text, pattern.text, d + 1);
    const std::size_t n = std::strlen(name);
    if (d + 1 + n >= host_path_capacity) continue;
    std::memcpy(path.text + d + 1, name, n + 1);
    WidePath wide;
    if (!win32::to_wide_path(path.text, wide)) continue;
    // A file whose writer is alive is locked; the lock of a killed one went
    // with it. It is removed through the handle that holds its lock, so
    // the name removed is the file that was found free; a link is left.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | DELETE, share_all, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION info;
    FILE_DISPOSITION_INFO remove = {TRUE};
    if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
        win32::lock_exclusive(h, false))
      (void)SetFileInformationByHandle(h, FileDispositionInfo, &remove, sizeof remove);
    CloseHandle(h);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return Status();
}

}  // namespace platform
