// The console on Windows. Where standard output or error is a console whose
// code page is 932 it takes the Shift-JIS bytes as they are; a console of
// another code page gets them as UTF-16 (WriteConsoleW), so its user reads
// the same Japanese; a file or pipe gets the bytes as they are. A newline
// goes out as the host's line end, CR LF, as a DOS program's did.
#include "platform/console.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/console_line.h"
#include "platform/sjis.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

HANDLE handle_of(Stream stream) {
  return GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool is_console(HANDLE h) {
  DWORD mode = 0;
  return GetConsoleMode(h, &mode) != FALSE;
}

void write_all(HANDLE h, const char* p, std::size_t n) {
  while (n > 0) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, 65536));
    if (!WriteFile(h, p, chunk, &put, nullptr) || put == 0) return;  // nobody to tell
    p += put;
    n -= put;
  }
}

// Shift-JIS as UTF-16 to a console, piece by piece; a double-byte character
// is never cut between pieces, and bytes that are no Shift-JIS show as the
// system's stand-in character.
void write_wide(HANDLE h, const char* bytes, std::size_t n) {
  constexpr std::size_t piece = 2048;
  wchar_t wide[piece];
  while (n > 0) {
    std::size_t take = 0;
    while (take < n && take < piece) {
      const bool pair = is_sjis_lead(static_cast<unsigned char>(bytes[take])) && take + 1 < n;
      if (pair && take + 2 > piece) break;
      take += pair ? 2 : 1;
    }
    const int made = MultiByteToWideChar(win32::shift_jis, 0, bytes, static_cast<int>(take), wide, static_cast<int>(piece));
    for (int done = 0; done < made;) {
      DWORD put = 0;
      if (!WriteConsoleW(h, wide + done, static_cast<DWORD>(made - done), &put, nullptr) || put == 0) return;
      done += static_cast<int>(put);
    }
    bytes += take;
    n -= take;
  }
}

void write_line_part(HANDLE h, bool wide, const char* bytes, std::size_t n) {
  if (wide) write_wide(h, bytes, n);
  else write_all(h, bytes, n);
}

}  // namespace

void console_write(Stream stream, const char* bytes, std::size_t n) {
  HANDLE h = handle_of(stream);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  const bool wide = is_console(h) && GetConsoleOutputCP() != win32::shift_jis;
  const char* end = bytes + n;
  while (bytes < end) {
    const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<std::size_t>(end - bytes)));
    const char* stop = lf != nullptr ? lf : end;
    if (stop > bytes) write_line_part(h, wide, bytes, static_cast<std::size_t>(stop - bytes));
    if (lf == nullptr) break;
    write_line_part(h, wide, "\r\n", 2);
    bytes = lf + 1;
  }
}

namespace {

// Standard input one Shift-JIS byte at a time: a console of another code
// page is read as UTF-16 and converted; anything else is read as bytes.
class InputBytes {
 public:
  InputBytes() : h_(GetStdHandle(STD_INPUT_HANDLE)) {
    wide_ = is_console(h_) && GetConsoleCP() != win32::shift_jis;
  }
  // The next byte; false at the end of the input.
  bool next(char& c) {
    if (pos_ == end_ && !refill()) return false;
    c = pending_[pos_++];
    return true;
  }

 private:
  bool refill() {
    pos_ = end_ = 0;
    if (h_ == nullptr || h_ == INVALID_HANDLE_VALUE) return false;
    if (!wide_) {
      DWORD got = 0;
      if (!ReadFile(h_, pending_, 1, &got, nullptr) || got == 0) return false;
      end_ = got;
      return true;
    }
    wchar_t w[2] = {};
    DWORD got = 0;
    if (!ReadConsoleW(h_, w, 1, &got, nullptr) || got == 0) return false;
    if (w[0] == 0x1A) return false;  // Ctrl-Z ends console input
    if (win32::to_shift_jis(w, pending_, sizeof pending_, win32::Unmapped::question_mark))
      end_ = std::strlen(pending_);
    return end_ > 0 || refill();
  }

  HANDLE h_;
  bool wide_ = false;
  char pending_[4] = {};
  std::size_t pos_ = 0, end_ = 0;
};

}  // namespace

bool console_read_line(char* buffer, std::size_t capacity, bool* cut) {
  static InputBytes input;
  return assemble_console_line([](char& c) { return input.next(c); }, buffer, capacity, cut);
}

}  // namespace platform
