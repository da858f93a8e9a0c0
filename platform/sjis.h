// The byte classes of Shift-JIS (code page 932), the one test of them that
// every part of both programs uses.
#pragma once

namespace platform {

// A byte that begins a double-byte character: 0x81-0x9F or 0xE0-0xFC.
constexpr bool is_sjis_lead(unsigned char c) {
  return static_cast<unsigned>((c ^ 0x20u) - 0xA1u) < 0x3Cu;
}

// A byte that can stand second in a double-byte character: 0x40-0x7E or
// 0x80-0xFC. A lead byte followed by any other byte is no double-byte
// character.
constexpr bool is_sjis_trail(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

}  // namespace platform
