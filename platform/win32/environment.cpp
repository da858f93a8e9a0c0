// The environment in Shift-JIS, whatever the system's code page: taken once,
// at the first look, from the system's UTF-16 block. A character without a
// Shift-JIS form reads as "?". Names are found regardless of case, as
// Windows finds them ("Path" is PATH).
#include "platform/environment.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "platform/name_copy.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Room for far more than Windows gives a process (32767 characters a
// variable); untouched pages of it cost nothing.
constexpr std::size_t text_capacity = 1 << 20;
constexpr std::size_t max_strings = 1 << 14;

char text[text_capacity];
char* strings[max_strings + 1];

void take_environment() {
  static bool taken = false;
  if (taken) return;
  taken = true;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return;
  std::size_t used = 0, count = 0;
  for (const wchar_t* e = block; *e != L'\0' && count < max_strings; e += std::wcslen(e) + 1) {
    if (!win32::to_shift_jis(e, text + used, text_capacity - used, win32::Unmapped::question_mark)) break;
    strings[count++] = text + used;
    used += std::strlen(text + used) + 1;
  }
  strings[count] = nullptr;
  FreeEnvironmentStringsW(block);
}

bool same_name(const char* string, const char* name, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    char a = string[i], b = name[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return string[n] == '=';
}

}  // namespace

const char* get_environment(const char* name) {
  take_environment();
  const std::size_t n = std::strlen(name);
  if (n == 0) return nullptr;
  for (char* const* e = strings; *e != nullptr; ++e)
    if (same_name(*e, name, n)) return *e + n + 1;
  return nullptr;
}

Status get_environment_path(const char* name, char* text, std::size_t capacity) {
  const char* value = get_environment(name);
  return copy_name(value != nullptr ? value : "", text, capacity);
}

char* const* environment_strings() {
  take_environment();
  return strings;
}

}  // namespace platform
