// Access rights of the files and directories this layer creates.
#pragma once
#include <windows.h>

#include "platform/status.h"

namespace platform::win32 {

// The user this process runs as: the SID of its token's user, and the SID
// that owns what it creates (the same, or Administrators for an elevated
// administrator).
class CurrentUser {
 public:
  Status find();
  PSID user() const { return reinterpret_cast<const TOKEN_USER*>(user_)->User.Sid; }
  PSID owner() const { return reinterpret_cast<const TOKEN_OWNER*>(owner_)->Owner; }
  // The user or the owner of new objects.
  bool is_own(PSID sid) const { return EqualSid(sid, user()) || EqualSid(sid, owner()); }

 private:
  alignas(void*) unsigned char user_[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  alignas(void*) unsigned char owner_[sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE];
};

// Security attributes that give the user alone any access: a protected
// access list (nothing inherited) with one entry, full access for the user.
class UserOnlyAccess {
 public:
  Status build();
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  CurrentUser user_;
  alignas(DWORD) unsigned char acl_[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
  SECURITY_DESCRIPTOR descriptor_;
  SECURITY_ATTRIBUTES attributes_;
};

// True when the access list lets anyone but `user`, the system and the
// administrators do any of `rights` to the object itself (a missing list
// lets everyone do everything).
bool grants_others(const ACL* dacl, const CurrentUser& user, ACCESS_MASK rights);

}  // namespace platform::win32
