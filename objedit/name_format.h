// A rename format, split once at its first "*": the prefix, whether the old
// name follows, and the suffix (in which a later "*" is an ordinary
// character).
#pragma once
#include <cstddef>
#include <cstring>

#include "objedit/short_copy.h"

struct NameFormat {
  explicit NameFormat(const char* format) : prefix(format) {
    const char* star = std::strchr(format, '*');
    hasStar = star != nullptr;
    prefixLength = hasStar ? static_cast<std::size_t>(star - format) : std::strlen(format);
    suffix = hasStar ? star + 1 : "";
    suffixLength = std::strlen(suffix);
  }
  // The length of the new name for an old name text of oldLength bytes.
  std::size_t lengthFor(std::size_t oldLength) const {
    return prefixLength + (hasStar ? oldLength : 0) + suffixLength;
  }
  // Writes the new name (lengthFor bytes) at `out`.
  void build(const char* old, std::size_t oldLength, char* out) const {
    copyShort(out, prefix, prefixLength);
    if (!hasStar) return;
    copyShort(out + prefixLength, old, oldLength);
    copyShort(out + prefixLength + oldLength, suffix, suffixLength);
  }

  const char* prefix;
  std::size_t prefixLength;
  bool hasStar;
  const char* suffix;
  std::size_t suffixLength;
};
