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
    // A part over 255 bytes makes every new name too long: it is never built.
    if (prefixLength <= 255) std::memcpy(prefixAhead_, prefix, prefixLength);
    if (suffixLength <= 255) std::memcpy(suffixAhead_, suffix, suffixLength);
  }
  // The length of the new name for an old name text of oldLength bytes.
  std::size_t lengthFor(std::size_t oldLength) const {
    return prefixLength + (hasStar ? oldLength : 0) + suffixLength;
  }
  // Writes the new name (lengthFor bytes, at most 255) at `out`, a buffer
  // built from the front, with copyAheadSlack bytes of room past the name;
  // `oldRoom` bytes can be read from `old` on.
  void build(const char* old, std::size_t oldLength, std::size_t oldRoom, char* out) const {
    copyAhead(out, prefixAhead_, prefixLength);
    if (!hasStar) return;
    if (oldRoom >= oldLength + copyAheadSlack) copyAhead(out + prefixLength, old, oldLength);
    else copyShort(out + prefixLength, old, oldLength);
    copyAhead(out + prefixLength + oldLength, suffixAhead_, suffixLength);
  }

  const char* prefix;
  std::size_t prefixLength;
  bool hasStar;
  const char* suffix;
  std::size_t suffixLength;

 private:
  // The prefix and the suffix with room for copyAhead to read past them.
  char prefixAhead_[255 + copyAheadSlack] = {};
  char suffixAhead_[255 + copyAheadSlack] = {};
};
