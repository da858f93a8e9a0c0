// The layout of EXTDEF and PUBDEF bodies: where their names lie.
//
// EXTDEF entry: name, type index. PUBDEF: a header (group and segment index,
// or 00 00 and a 2-byte frame), then entries of name, 2-byte offset, type
// index. A name is a length byte and that many bytes; an index takes two
// bytes when bit 7 of its first byte is set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "objedit/object.h"

namespace symbol_entries {

constexpr std::uint8_t extdef = 0x8C;
constexpr std::uint8_t pubdef = 0x90;

inline bool isSymbolRecord(const Object::Record& record) {
  return record.type == extdef || record.type == pubdef;
}

// Offset of the first name's length byte, or -1 when the PUBDEF header
// does not fit the body.
long firstNameOffset(const Object::Record& record);

// Width of the index at `at` (1, or 2 when bit 7 of its first byte is
// set), or 0 when it does not fit the body.
inline std::size_t indexWidth(const std::vector<std::uint8_t>& body, std::size_t at) {
  if (at >= body.size()) return 0;
  std::size_t width = (body[at] & 0x80) ? 2 : 1;
  return at + width <= body.size() ? width : 0;
}

// Size of the entry whose name starts at `offset`, or -1 when the entry
// runs past the end of the body. (Inline: the passes call it for every name.)
inline long entrySize(const Object::Record& record, std::size_t offset) {
  const std::vector<std::uint8_t>& body = record.body;
  if (offset >= body.size()) return -1;
  std::size_t at = offset + 1 + body[offset];
  if (record.type == pubdef) at += 2;
  std::size_t type = indexWidth(body, at);
  if (type == 0) return -1;
  return static_cast<long>(at + type - offset);
}

// True when the header and every entry of a symbol record lie inside its
// body (always true for other records).
bool entriesFit(const Object::Record& record);

// The text of a name: its bytes up to the first zero (at most 255), in
// place in the body, not terminated.
struct NameText {
  const char* bytes;
  std::size_t length;
};
inline NameText nameText(const Object::Record& record, std::size_t offset) {
  const char* bytes = reinterpret_cast<const char*>(record.body.data() + offset + 1);
  std::size_t n = record.body[offset];
  const void* zero = std::memchr(bytes, 0, n);
  return {bytes, zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : n};
}

}  // namespace symbol_entries
