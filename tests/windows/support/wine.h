// Whether the tests run under Wine, for the few behaviours of Windows that
// Wine does not have.
#pragma once
#include <windows.h>

namespace testing_support {

inline bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testing_support
