// Shift-JIS texts and the UTF-16 of the wide Win32 calls.
//
// The programs' texts are Shift-JIS (code page 932) whatever the system's
// own code page is, so every call that takes or gives a name or a text uses
// the wide API through these conversions: a Windows of any language sees
// the same files.
#pragma once
#include <windows.h>

#include <cstddef>

#include "platform/path.h"
#include "platform/status.h"

namespace platform::win32 {

constexpr UINT shift_jis = 932;

// A DOS path converted for a wide call; it holds at least as many
// characters as a HostPath holds bytes.
struct WidePath {
  wchar_t text[host_path_capacity];
  const wchar_t* c_str() const { return text; }
};

// A DOS path for a wide call. EILSEQ for bytes that are no Shift-JIS,
// ENAMETOOLONG when it does not fit; an empty path gives an empty text.
Status to_wide_path(const char* dos_path, WidePath& wide);

// n bytes of Shift-JIS as UTF-16 into `wide` (`capacity` characters, no
// terminator added): the count written. EILSEQ for bytes that are no
// Shift-JIS, ENAMETOOLONG when they do not fit.
Result<std::size_t> to_wide(const char* text, std::size_t n, wchar_t* wide, std::size_t capacity);

// How a character without a Shift-JIS form is taken.
enum class Unmapped { fail, question_mark };

// A terminated UTF-16 text as Shift-JIS, terminated, into `text`
// (`capacity` bytes). With Unmapped::fail a character that has no Shift-JIS
// form fails with EILSEQ (a name that cannot be given back would name
// another file); otherwise it becomes "?".
Status to_shift_jis(const wchar_t* wide, char* text, std::size_t capacity, Unmapped unmapped);

}  // namespace platform::win32
