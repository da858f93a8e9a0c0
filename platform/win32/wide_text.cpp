/*
 * Converts between Shift-JIS and UTF-16 through the Win32 code page calls, turning their failures
 * into errno values. Paths go through the counted conversion and get their terminator afterwards,
 * while the way back converts the terminator with the text.
 */
#include "platform/win32/wide_text.h"

#include <cerrno>
#include <cstring>

namespace platform::win32 {

Result<std::size_t> to_wide(const char* text, std::size_t n, wchar_t* wide, std::size_t capacity) {
  // MultiByteToWideChar rejects a zero length, so an empty text is answered here.
  if (n == 0) return std::size_t{0};
  if (n > static_cast<std::size_t>(INT_MAX) || capacity > static_cast<std::size_t>(INT_MAX))
    return Status::failure(ENAMETOOLONG);
  const int made = MultiByteToWideChar(shift_jis, MB_ERR_INVALID_CHARS, text, static_cast<int>(n), wide,
                                       static_cast<int>(capacity));
  if (made > 0) return static_cast<std::size_t>(made);
  return Status::failure(GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ);
}

Status to_wide_path(const char* dos_path, WidePath& wide) {
  // One place is held back for the terminator: "a.b" gives 3 characters and the terminator goes to
  // index 3.
  Result<std::size_t> made = to_wide(dos_path, std::strlen(dos_path), wide.text, host_path_capacity - 1);
  if (!made) return made.status();
  wide.text[made.value()] = L'\0';
  return Status();
}

Status to_shift_jis(const wchar_t* wide, char* text, std::size_t capacity, Unmapped unmapped) {
  if (capacity == 0) return Status::failure(ENAMETOOLONG);
  if (wide[0] == L'\0') {
    text[0] = '\0';
    return Status();
  }
  if (capacity > static_cast<std::size_t>(INT_MAX)) capacity = INT_MAX;
  // Stays FALSE for question_mark, which passes no flag. WC_NO_BEST_FIT_CHARS stops lookalike
  // substitutions, which would change a name without setting it.
  BOOL defaulted = FALSE;
  // -1: the terminator is converted too.
  const int made = WideCharToMultiByte(shift_jis, WC_NO_BEST_FIT_CHARS, wide, -1, text, static_cast<int>(capacity),
                                       "?", unmapped == Unmapped::fail ? &defaulted : nullptr);
  if (made <= 0) {
    // A failed conversion can leave part of the text behind.
    text[0] = '\0';
    return Status::failure(GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ);
  }
  if (defaulted) {
    text[0] = '\0';
    return Status::failure(EILSEQ);
  }
  return Status();
}

}  // namespace platform::win32
