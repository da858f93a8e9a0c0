// The private work directory on Windows, decided by access lists.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/work_dir.h"
#include "tests/support/files.h"
#include "tests/windows/support/wide.h"

namespace {

// Gives the directory an access list of its own, in SDDL.
void set_access(const std::string& dir, const wchar_t* sddl) {
  // A failing ASSERT in here leaves only this function; the calling test goes on.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  std::wstring path = testing_support::wide(dir);
  // The protected flag keeps entries of the parent directory from being inherited, so the list in
  // sddl is the whole list.
  const DWORD set = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, dacl, nullptr);
  // dacl points into the descriptor, so it is freed only after the call above has used it, and
  // before the check that may return.
  LocalFree(descriptor);
  ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(Win32WorkDir, APrivateFolderWhereOthersMayWriteAndNoneElsewhere) {
  testing_support::ScratchDir dir;
  const std::string own = dir / "own", shared = dir / "shared";
  CreateDirectoryW(testing_support::wide(own).c_str(), nullptr);
  CreateDirectoryW(testing_support::wide(shared).c_str(), nullptr);
  // OW is the owner, SY the system and WD everyone; FA is full access.
  set_access(own, L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)");
  set_access(shared, L"D:P(A;OICI;FA;;;OW)(A;OICI;0x1201bf;;;WD)");  // everyone may write

  char name[platform::work_subdirectory_capacity];
  ASSERT_TRUE(platform::private_work_subdirectory(own.c_str(), "webpatrol", name));
  // An empty name means that the directory itself is private enough to work in and no folder is
  // made.
  EXPECT_STREQ(name, "");
  ASSERT_TRUE(platform::private_work_subdirectory(shared.c_str(), "webpatrol", name));
  // S-1- begins the text form of a Windows security identifier.
  EXPECT_EQ(std::string(name).rfind("webpatrol-S-1-", 0), 0u) << name;
  const std::vector<std::string> made = testing_support::list_dir(shared);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], name);
  // Found again, it is taken as it is.
  char again[platform::work_subdirectory_capacity];
  ASSERT_TRUE(platform::private_work_subdirectory(shared.c_str(), "webpatrol", again));
  EXPECT_STREQ(again, name);
  // One that others may reach is refused.
  set_access(shared + "\\" + name, L"D:P(A;OICI;FA;;;WD)");
  // The name and place are unchanged since the last call; only the access list differs, so that
  // alone must bring the refusal.
  EXPECT_EQ(platform::private_work_subdirectory(shared.c_str(), "webpatrol", again).reason(), EPERM);
}

}  // namespace
