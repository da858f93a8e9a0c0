// The layout of EXTDEF and PUBDEF bodies: where their names lie.
//
// EXTDEF entry: name, type index. PUBDEF: a header (group and segment index,
// or 00 00 and a 2-byte frame), then entries of name, 2-byte offset, type
// index. A name is a length byte and that many bytes; an index takes two
// bytes when bit 7 of its first byte is set.
#pragma once
#include <cstddef>
#include <cstdint>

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

// Size of the entry whose name starts at `offset`, or -1 when the entry
// runs past the end of the body.
long entrySize(const Object::Record& record, std::size_t offset);

// True when the header and every entry of a symbol record lie inside its
// body (always true for other records).
bool entriesFit(const Object::Record& record);

// The text of the name at `offset`: its bytes up to the first zero, into
// a buffer of 256 bytes.
void nameText(const Object::Record& record, std::size_t offset, char* text);

}  // namespace symbol_entries
