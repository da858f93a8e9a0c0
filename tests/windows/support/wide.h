// Shift-JIS and UTF-8 texts of the tests as the UTF-16 of the wide Win32
// calls, and back.
#pragma once
#include <string>

namespace testing_support {

// Shift-JIS (code page 932) to UTF-16, and back.
std::wstring wide(const std::string& sjis_text);
std::string narrow(const std::wstring& text);
// UTF-8 to UTF-16.
std::wstring wide_from_utf8(const std::string& utf8);

}  // namespace testing_support
