/*
 * Walks Shift-JIS text from its first byte, carrying the kind of the previous byte along, since a
 * byte alone does not tell which half of a character it is. The path helpers build on the search
 * for the last hit. The copy helpers work on plain bytes and leave it to the caller that the
 * target has room.
 */
#include "patrol/text_utils.h"

#include <cstring>

#include "platform/sjis.h"

namespace patrol {

namespace {

// The kind of the next byte, given the kind of the one before it.
int next_kind(int previous, unsigned char c) {
  // 0x95 0x5C gives 1, then 2, so that 0x5C is no backslash. After a first byte, a byte that
  // cannot be a second half counts as single.
  if (previous == 1) return platform::is_sjis_trail(c) ? 2 : 0;
  return platform::is_sjis_lead(c) ? 1 : 0;
}

}  // namespace

int sjis_byte_kind(const char* text, short index) {
  if (index < 0) return -1;
  int kind = 0;
  for (short i = 0; i <= index; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\0') return -1;
    kind = next_kind(kind, c);
  }
  return kind;
}

char* sjis_find_char(const char* text, char c) {
  int kind = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    kind = next_kind(kind, static_cast<unsigned char>(*p));
    if (kind == 0 && *p == c) return const_cast<char*>(p);
  }
  return nullptr;
}

char* sjis_find_last_char(const char* text, char c) {
  // One walk forward keeps the classification linear; the last hit wins.
  const char* found = nullptr;
  int kind = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    kind = next_kind(kind, static_cast<unsigned char>(*p));
    if (kind == 0 && *p == c) found = p;
  }
  return const_cast<char*>(found);
}

char* last_path_separator(const char* path) {
  char* backslash = sjis_find_last_char(path, '\\');
  char* slash = sjis_find_last_char(path, '/');
  if (backslash == nullptr) return slash;
  return slash != nullptr && slash > backslash ? slash : backslash;
}

std::string with_extension(const char* path, const char* extension) {
  std::string result = path;
  const char* separator = last_path_separator(path);
  // Starting at the separator keeps a full stop in a directory name out: A.B\C becomes A.B\C.OBJ.
  // The separator is a single-byte character, so classification may start afresh there.
  const char* dot = sjis_find_last_char(separator != nullptr ? separator : path, '.');
  if (dot != nullptr) result.resize(static_cast<std::size_t>(dot - path));
  return result + extension;
}

bool ends_in_backslash(const char* text) {
  const char* last = sjis_find_last_char(text, '\\');
  return last != nullptr && last[1] == '\0';
}

char* copy_text(char* target, const char* source) {
  std::memmove(target, source, std::strlen(source) + 1);
  return target;
}

char* copy_text_n(char* target, const char* source, unsigned n) {
  // The terminator comes on top of the n bytes, so the target needs up to n + 1.
  std::size_t length = strnlen(source, n);
  std::memmove(target, source, length);
  target[length] = '\0';
  return target;
}

char* append_text(char* target, const char* source) {
  copy_text(target + std::strlen(target), source);
  return target;
}

}  // namespace patrol
