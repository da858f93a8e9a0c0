/*
 * Converts names between Shift-JIS and UTF-8 through iconv. Conversions in both directions go
 * through convert(), which turns iconv's outcome into a Status and works on a converter that is
 * opened once and then reused. Conversion from UTF-8 also relies on a trip back to catch
 * characters that return as different bytes, and a name refused with EILSEQ is left in a readable
 * form for a message. The locale check stands apart and reads only the environment.
 */
#include "platform/posix/host_names.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::posix {

namespace {

// One converter each way, opened at the first use.
iconv_t converter(bool to_utf8) {
  static iconv_t to_utf8_cd = iconv_open("UTF-8", "CP932");
  static iconv_t to_sjis_cd = iconv_open("CP932", "UTF-8");
  return to_utf8 ? to_utf8_cd : to_sjis_cd;
}

// The whole of `in` (`n` bytes) through `cd`, terminated, or the reason.
Status convert(iconv_t cd, const char* in, std::size_t n, char* out, std::size_t capacity) {
  if (capacity == 0) return Status::failure(ENAMETOOLONG);
  if (cd == reinterpret_cast<iconv_t>(-1)) return Status::failure(EILSEQ);
  // The converter is shared by all calls, so state left by an earlier one, perhaps a failed one,
  // is cleared first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* from = const_cast<char*>(in);
  char* to = out;
  // One byte is held back for the terminator: a capacity of 8 takes at most 7 converted bytes.
  std::size_t from_left = n, to_left = capacity - 1;
  if (iconv(cd, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) {
    out[0] = '\0';
    // EINVAL: a character cut at the end, as a lone lead byte is.
    return Status::failure(errno == E2BIG ? ENAMETOOLONG : EILSEQ);
  }
  *to = '\0';
  return Status();
}

}  // namespace

Status sjis_to_utf8(const char* sjis, std::size_t n, char* utf8, std::size_t capacity) {
  return convert(converter(true), sjis, n, utf8, capacity);
}

Status utf8_to_sjis(const char* utf8, char* sjis, std::size_t capacity) {
  const std::size_t n = std::strlen(utf8);
  Status s = convert(converter(false), utf8, n, sjis, capacity);
  if (s) {
    // A character that comes back as another (two spellings of one
    // Shift-JIS character) would name another file.
    char back[4096];
    const std::size_t sjis_length = std::strlen(sjis);
    if (n < sizeof back && convert(converter(true), sjis, sjis_length, back, sizeof back) &&
        std::strcmp(back, utf8) == 0)
      return s;
    if (n < sizeof back) s = Status::failure(EILSEQ);
  }
  if (s.reason() == EILSEQ) shown_host_name(utf8, sjis, capacity);
  return s;
}

std::size_t utf8_sequence_length(const char* p) {
  const unsigned char c = static_cast<unsigned char>(*p);
  std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  // A terminator is no continuation byte, so a sequence cut short ends the loop before anything
  // past the string is read: E3 81 00 gives 1, not 3.
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
  return n;
}

bool sjis_from_utf8_character(const char* p, std::size_t n, char* sjis) {
  char back[8];
  return convert(converter(false), p, n, sjis, 8) && convert(converter(true), sjis, std::strlen(sjis), back, sizeof back) &&
         std::strncmp(back, p, n) == 0 && back[n] == '\0';
}

void shown_host_name(const char* utf8, char* shown, std::size_t capacity) {
  if (capacity == 0) return;
  std::size_t used = 0;
  for (const char* p = utf8; *p != '\0';) {
    std::size_t n = utf8_sequence_length(p);
    char one[8];
    if (!sjis_from_utf8_character(p, n, one)) {
      // Only one byte is stepped over, so a three-byte character without a form comes out as three
      // escapes, its later bytes each failing on their own.
      n = 1;
      std::snprintf(one, sizeof one, "\\x%02X", static_cast<unsigned char>(*p));
    }
    const std::size_t m = std::strlen(one);
    // Stops before a piece that would not fit whole with the terminator, so no double-byte
    // character is halved.
    if (used + m >= capacity) break;
    std::memcpy(shown + used, one, m);
    used += m;
    p += n;
  }
  shown[used] = '\0';
}

bool locale_is_utf8() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // "UTF-8" or "utf8" anywhere in the name, in any case.
    for (const char* p = value; *p != '\0'; ++p) {
      if (std::tolower(static_cast<unsigned char>(p[0])) != 'u' ||
          std::tolower(static_cast<unsigned char>(p[1])) != 't' ||
          std::tolower(static_cast<unsigned char>(p[2])) != 'f')
        continue;
      const char* q = p[3] == '-' ? p + 4 : p + 3;
      if (*q == '8') return true;
    }
    // The first variable that is set and not empty decides: LC_ALL=C gives false even when LANG
    // names UTF-8.
    return false;
  }
  return false;
}

}  // namespace platform::posix
