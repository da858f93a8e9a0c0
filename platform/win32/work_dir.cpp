/*
 * Decides whether work files can go straight into a directory or need a subdirectory closed to
 * other users, and makes that subdirectory. The parent's owner and access list decide. When others
 * can write there, the name is built from the prefix and the user's SID, the directory is created
 * with its access list already in place, and what stands there is then read back and checked.
 */
#include "platform/work_dir.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/fault.h"
#include "platform/win32/errors.h"
#include "platform/win32/security.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

constexpr ACCESS_MASK write_rights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                     DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;

// The owner and access list of a file or directory.
class Security {
 public:
  // The owner and the access list point into this one block, so they are valid only as long as the
  // object lives.
  ~Security() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
  }
  Status read(const wchar_t* path) {
    const DWORD got = GetNamedSecurityInfoW(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                            &owner_, nullptr, &dacl_, nullptr, &descriptor_);
    // The error comes back as the return value here, not through GetLastError.
    return got == ERROR_SUCCESS ? Status() : Status::failure(win32::errno_of(got));
  }
  PSID owner() const { return owner_; }
  const ACL* dacl() const { return dacl_; }

 private:
  PSID owner_ = nullptr;
  PACL dacl_ = nullptr;
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

bool is_system_or_administrators(PSID sid) {
  return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

}  // namespace

const char* system_temporary_directory() { return nullptr; }

// There is none to write to.
Status system_temporary_directory_writable() { return Status::failure(ENOENT); }

Status private_work_subdirectory(const char* dos_dir, const char* prefix, char* subdirectory) {
  subdirectory[0] = '\0';
  if (fault::next_operation_fails()) return Status::failure(EACCES);
  win32::WidePath dir;
  // A path that cannot be converted counts as a missing directory: success with an empty name.
  if (!win32::to_wide_path(dos_dir[0] == '\0' ? "." : dos_dir, dir)) return Status();
  const DWORD attributes = GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Status();
  win32::CurrentUser user;
  if (Status s = user.find(); !s) return s;
  // Others can write there when its access list lets them, or when it
  // belongs to another user (the system and the administrators apart), who
  // can change that list at will.
  Security security;
  if (Status s = security.read(dir.c_str()); !s) return s;
  const bool shared = win32::grants_others(security.dacl(), user, write_rights) ||
                      (!user.is_own(security.owner()) && !is_system_or_administrators(security.owner()));
  if (!shared) return Status();

  char* sid_text = nullptr;
  if (!ConvertSidToStringSidA(user.user(), &sid_text)) return win32::last_failure();
  const int n = std::snprintf(subdirectory, work_subdirectory_capacity, "%s-%s", prefix, sid_text);
  LocalFree(sid_text);
  // n leaves out the terminator, so 63 characters are the most that fit in 64 bytes.
  if (n < 0 || static_cast<std::size_t>(n) >= work_subdirectory_capacity) return Status::failure(ENAMETOOLONG);

  std::size_t used = std::wcslen(dir.text);
  // The separator may overwrite the terminator; the loop below copies a new one, as it runs up to
  // and including n.
  if (used > 0 && dir.text[used - 1] != L'\\' && dir.text[used - 1] != L'/') dir.text[used++] = L'\\';
  if (used + static_cast<std::size_t>(n) >= host_path_capacity) return Status::failure(ENAMETOOLONG);
  // Widening byte by byte holds for ASCII only: the SID text is ASCII, and the prefix has to be.
  for (int i = 0; i <= n; ++i) dir.text[used + static_cast<std::size_t>(i)] = static_cast<unsigned char>(subdirectory[i]);

  win32::UserOnlyAccess user_only;
  if (Status s = user_only.build(); !s) return s;
  // An existing directory is accepted here, but the attributes apply only to a new one, hence the
  // checks that follow.
  if (!CreateDirectoryW(dir.c_str(), user_only.attributes()) && GetLastError() != ERROR_ALREADY_EXISTS)
    return win32::last_failure();
  // Whatever stands under the name now must be the user's own directory,
  // not a link and not open to anyone else.
  const DWORD made = GetFileAttributesW(dir.c_str());
  if (made == INVALID_FILE_ATTRIBUTES) return win32::last_failure();
  Security mine;
  if (Status s = mine.read(dir.c_str()); !s) return s;
  // Here every right counts, not just the writing ones as for the parent: a directory that others
  // can merely read is refused too.
  if ((made & FILE_ATTRIBUTE_DIRECTORY) == 0 || (made & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      !user.is_own(mine.owner()) || win32::grants_others(mine.dacl(), user, ~ACCESS_MASK{0}))
    return Status::failure(EPERM);
  return Status();
}

}  // namespace platform
