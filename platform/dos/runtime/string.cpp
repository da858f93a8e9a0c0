// The C library's byte, text and character-class functions, atoi and
// getenv.
// Built with -ffreestanding -fno-builtin, so that the compiler does not turn
// these loops back into calls of themselves.
#include <cstddef>
#include <cstdint>

#include "platform/dos/runtime/runtime.h"

extern "C" {

void* memcpy(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  while (n-- > 0) *d++ = *s++;
  return to;
}

// Picks the copying direction so that no source byte is overwritten before it is read. With `to`
// one byte past `from` and n = 4, going forward would spread the first byte over the rest; the
// backward loop moves byte 3 first, then 2, 1 and 0.
void* memmove(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (d <= s || d >= s + n) {
    while (n-- > 0) *d++ = *s++;
  } else {
    while (n-- > 0) d[n] = s[n];
  }
  return to;
}

void* memset(void* to, int c, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  while (n-- > 0) *d++ = static_cast<unsigned char>(c);
  return to;
}

// Bytes compare as unsigned, so 0x80 ranks above 0x7f; n = 0 gives 0.
int memcmp(const void* a, const void* b, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(a);
  const auto* q = static_cast<const unsigned char*>(b);
  for (; n > 0; --n, ++p, ++q)
    if (*p != *q) return *p < *q ? -1 : 1;
  return 0;
}

void* memchr(const void* s, int c, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(s);
  for (; n > 0; --n, ++p)
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
  return nullptr;
}

std::size_t strlen(const char* s) {
  const char* p = s;
  while (*p != '\0') ++p;
  return static_cast<std::size_t>(p - s);
}

// The bound is tested before the byte is read, so s[n] is not touched and the text needs no
// terminator within n bytes.
std::size_t strnlen(const char* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n && s[i] != '\0') ++i;
  return i;
}

int strcmp(const char* a, const char* b) {
  // Stopping at the end of `a` is enough: if `b` ends first, its zero differs from *a.
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  const auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
  return x == y ? 0 : (x < y ? -1 : 1);
}

int strncmp(const char* a, const char* b, std::size_t n) {
  for (; n > 0; --n, ++a, ++b) {
    const auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x != y) return x < y ? -1 : 1;
    // Both texts ended together; without this the loop would read past their terminators.
    if (x == '\0') return 0;
  }
  return 0;
}

char* strchr(const char* s, int c) {
  for (;; ++s) {
    // Tested before the terminator, so that c = 0 finds the terminating zero itself.
    if (*s == static_cast<char>(c)) return const_cast<char*>(s);
    if (*s == '\0') return nullptr;
  }
}

char* strrchr(const char* s, int c) {
  const char* found = nullptr;
  for (;; ++s) {
    if (*s == static_cast<char>(c)) found = s;
    if (*s == '\0') return const_cast<char*>(found);
  }
}

char* strcpy(char* to, const char* from) {
  char* d = to;
  while ((*d++ = *from++) != '\0') {
  }
  return to;
}

// A text of n or more bytes fills `to` without a terminator; a shorter one is padded with zeros up
// to n.
char* strncpy(char* to, const char* from, std::size_t n) {
  std::size_t i = 0;
  for (; i < n && from[i] != '\0'; ++i) to[i] = from[i];
  for (; i < n; ++i) to[i] = '\0';
  return to;
}

char* strcat(char* to, const char* from) {
  strcpy(to + strlen(to), from);
  return to;
}

int isdigit(int c) { return c >= '0' && c <= '9'; }
int isspace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
int isupper(int c) { return c >= 'A' && c <= 'Z'; }
int islower(int c) { return c >= 'a' && c <= 'z'; }
int isalpha(int c) { return isupper(c) || islower(c); }
int isalnum(int c) { return isalpha(c) || isdigit(c); }
int isxdigit(int c) { return isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int isprint(int c) { return c >= 0x20 && c < 0x7f; }
int toupper(int c) { return islower(c) ? c - 'a' + 'A' : c; }
int tolower(int c) { return isupper(c) ? c - 'A' + 'a' : c; }

long atol(const char* s) {
  while (isspace(static_cast<unsigned char>(*s))) ++s;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  // Unsigned, so that too many digits wrap instead of overflowing a signed value. "-12x" gives n =
  // 12 and the result -12; a text without digits gives 0.
  unsigned long n = 0;
  for (; isdigit(static_cast<unsigned char>(*s)); ++s) n = n * 10 + static_cast<unsigned long>(*s - '0');
  return negative ? static_cast<long>(0 - n) : static_cast<long>(n);
}

int atoi(const char* s) { return static_cast<int>(atol(s)); }

// Walks the strings until an empty one ends the list. The test for '=' keeps PATH from matching
// PATHX=1, and the result points into the stored strings.
char* getenv(const char* name) {
  const std::size_t n = strlen(name);
  for (const char* entry = dos_runtime::environment(); *entry != '\0'; entry += strlen(entry) + 1)
    if (strncmp(entry, name, n) == 0 && entry[n] == '=') return const_cast<char*>(entry + n + 1);
  return nullptr;
}

}  // extern "C"

extern "C" char* strstr(const char* text, const char* key) {
  const std::size_t n = strlen(key);
  for (; *text != '\0'; ++text)
    if (strncmp(text, key, n) == 0) return const_cast<char*>(text);
  // An empty key gets here only when the text is empty too; otherwise the first comparison, of
  // zero bytes, has already matched.
  return n == 0 ? const_cast<char*>(text) : nullptr;
}
