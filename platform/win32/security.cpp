/*
 * Builds security attributes that grant access to the current user alone, and judges whether a
 * DACL grants given rights to others. Both rest on the SIDs that CurrentUser::find reads from the
 * process token.
 */
#include "platform/win32/security.h"

#include "platform/win32/errors.h"

namespace platform::win32 {

namespace {

Status token_information(TOKEN_INFORMATION_CLASS kind, void* buffer, DWORD size) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return last_failure();
  DWORD needed = 0;
  const BOOL got = GetTokenInformation(token, kind, buffer, size, &needed);
  // The error is read before CloseHandle, which could replace it.
  const Status result = got ? Status() : last_failure();
  CloseHandle(token);
  return result;
}

bool is_well_known(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

}  // namespace

Status CurrentUser::find() {
  if (Status s = token_information(TokenUser, user_, sizeof user_); !s) return s;
  // The owner can differ from the user: an elevated administrator's new objects may belong to the
  // Administrators group.
  return token_information(TokenOwner, owner_, sizeof owner_);
}

Status UserOnlyAccess::build() {
  if (Status s = user_.find(); !s) return s;
  ACL* acl = reinterpret_cast<ACL*>(acl_);
  // The protected flag keeps a parent directory's inheritable entries out of this DACL.
  if (!InitializeAcl(acl, sizeof acl_, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL | STANDARD_RIGHTS_ALL | SPECIFIC_RIGHTS_ALL,
                           user_.user()) ||
      !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return last_failure();
  // The attributes point to descriptor_, which points to acl_, so this object must outlive their
  // use and stay in place.
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
  return Status();
}

bool grants_others(const ACL* dacl, const CurrentUser& user, ACCESS_MASK rights) {
  // A null DACL lets everyone in; an empty one grants nothing and ends in false.
  if (dacl == nullptr) return true;
  // Generic rights in an entry stand for the file rights they map to.
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(const_cast<ACL*>(dacl), i, &entry)) return true;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    // Inherit-only entries affect children, not this object. Deny entries are passed over, so an
    // allow counts even if a deny precedes it.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    const ACCESS_ALLOWED_ACE* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (user.is_own(sid) || is_well_known(sid, WinLocalSystemSid) || is_well_known(sid, WinBuiltinAdministratorsSid))
      continue;
    ACCESS_MASK mask = allowed->Mask;
    // GENERIC_READ (0x80000000) shares no bit with FILE_READ_DATA (0x1) until it is mapped.
    MapGenericMask(&mask, &mapping);
    if ((mask & rights) != 0) return true;
  }
  return false;
}

}  // namespace platform::win32
