/*
 * Converts text between UTF-16 and a multibyte code page, through one helper for each direction
 * that the public functions call with their code page. UTF-8 reaches Shift-JIS by way of UTF-16.
 */
#include "tests/windows/support/wide.h"

#include <windows.h>

#include "tests/support/shift_jis.h"

namespace testing_support {

namespace {

std::wstring to_wide(UINT code_page, const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call, without a buffer, only measures; the second fills. Passing the length keeps a
  // terminator out of the count, so one two-byte Shift-JIS character gives n = 1.
  const int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string to_narrow(UINT code_page, const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring wide(const std::string& sjis_text) { return to_wide(932, sjis_text); }
std::string narrow(const std::wstring& text) { return to_narrow(932, text); }
std::wstring wide_from_utf8(const std::string& utf8) { return to_wide(CP_UTF8, utf8); }

// A character that code page 932 lacks is replaced by a substitute, without an error.
std::string sjis(const std::string& utf8) { return to_narrow(932, to_wide(CP_UTF8, utf8)); }

}  // namespace testing_support
