// Character codes of Shift-JIS texts and patterns.
//
// The matcher works on unsigned 16-bit character codes: a single-byte
// character is its byte (0x01 to 0xFF), a double-byte character its JIS X 0208
// code as sjisToJis computes it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sjis.h"

namespace match {

// The JIS X 0208 code of the double-byte character lead, trail. Defined for
// every pair of bytes; for lead bytes above 0xEF and second bytes outside
// 0x40-0xFC the value is not a JIS code. (In the header: the conversion of
// a text runs it for every double-byte character.)
inline std::uint16_t sjisToJis(unsigned char lead, unsigned char trail) {
  unsigned high = (2u * lead) & 0xFFu;
  unsigned low = (trail - 0x1Fu) & 0xFFu;
  if (low < 0x80) low = (low + 0xDEu + (low < 0x61 ? 1u : 0u)) & 0xFFu;
  return static_cast<std::uint16_t>(((256u * high + low + 0x1FA1u) & 0xFFFFu) & 0x7F7Fu);
}

// The code the matcher gives the double-byte character lead, trail: its
// sjisToJis code, except that the user-defined characters of lead byte 0xF0
// whose sjisToJis value falls below 0x100 get the top bit set as well
// (0x8000-0x80FF), so that no double-byte character ever shares its code with a
// single-byte one (F0 CC would otherwise be the letter N). As a consequence a
// code of 0x100 or more is always a double-byte character.
inline std::uint16_t doubleByteCode(unsigned char lead, unsigned char trail) {
  std::uint16_t code = sjisToJis(lead, trail);
  return code < 0x100 ? static_cast<std::uint16_t>(code | 0x8000) : code;
}

// The pair of bytes of a well-formed double-byte character (second byte
// 0x40 to 0x7E or 0x80 to 0xFC) whose doubleByteCode is code; false when no
// such pair has it. A text character has that code only as this pair, or,
// when the second byte is 0x80, with 0x7F in its place: the one second byte
// outside those ranges whose code a well-formed pair shares.
bool wellFormedPair(std::uint16_t code, unsigned char& lead, unsigned char& trail);

// Bytes of the text character with this code.
inline unsigned codeBytes(std::uint16_t code) { return code < 0x100 ? 1 : 2; }

// What TextCodes holds for the second byte of a double-byte character; no
// character has this code (double-byte codes stay below 0x8100).
inline constexpr std::uint16_t kSecondByte = 0xFFFF;

// The count bytes as as many codes, one each.
void widen(const unsigned char* bytes, std::uint16_t* codes, std::size_t count);

// Characters between two character boundaries of a text.
std::size_t countCharacters(const unsigned char* from, const unsigned char* to);

// Where the characters of a text of length bytes end: length, or one byte
// before it when the text ends in a lead byte with no second byte, which is
// dropped.
std::size_t charactersEnd(const unsigned char* bytes, std::size_t length);

// Where the run of lead bytes that ends at byte offset at begins, looking back
// no further than boundary, a character boundary at or before at. A byte that
// is no lead byte ends a character (as a single-byte character or as a second
// byte), so a boundary follows it, and the lead bytes after it pair up: a
// character begins at at when the run's length is even.
inline std::size_t leadRunStart(const unsigned char* bytes, std::size_t boundary, std::size_t at) {
  while (at > boundary && platform::is_sjis_lead(bytes[at - 1])) --at;
  return at;
}

// Whether a character begins at byte offset at, given a character boundary at
// or before it.
inline bool beginsCharacter(const unsigned char* bytes, std::size_t boundary, std::size_t at) {
  return (at - leadRunStart(bytes, boundary, at)) % 2 == 0;
}

// The codes of a zero-terminated text, indexed by byte offset: codes()[q] is
// the code of the character that begins at byte q, and the second byte of a
// double-byte character holds kSecondByte. The text is converted a few
// characters at a time as the search reaches them, and the search may skip
// ahead to any character boundary, leaving the bytes in between unconverted:
// a match far into a text costs no conversion of what lies before it.
//
// Finding a boundary needs no conversion from the start either: a byte that
// is not a lead byte ends a character (as a single-byte character or as a
// second byte), so a boundary follows it, and the lead bytes between it and a
// byte offset pair up from there.
class TextCodes {
 public:
  // length is strlen(text); codes has room for length + 1 entries. A lead
  // byte directly before the terminator is dropped: the text ends before it.
  TextCodes(const char* text, std::size_t length, std::uint16_t* codes);

  const unsigned char* bytes() const { return bytes_; }
  // Byte offset of the end of the text.
  std::size_t end() const { return end_; }

  // codes()[q] holds for boundaries q from the last skip up to ready();
  // codes()[ready()] is 0.
  const std::uint16_t* codes() const { return codes_; }
  std::size_t ready() const { return ready_; }

  // Converts some more characters; false when none were left.
  bool more();

  // Whether a character begins at byte offset at (at most end()). Offsets
  // already converted are looked up; for a later one the bytes before it
  // are read back to a boundary, and conversion skips ahead to that
  // boundary. So at must not lie before a position the search will read
  // again.
  bool startsCharacter(std::size_t at);

  // The count bytes at the boundary at are single-byte characters (bytes
  // below 0x80 or outside the lead ranges, found as such): their codes are
  // the bytes, and conversion goes on after them.
  void takeSingleBytes(std::size_t at, std::size_t count) {
    const std::size_t q = ready_ > at ? ready_ : at;
    if (q >= at + count) return;
    widen(bytes_ + q, codes_ + q, at + count - q);
    ready_ = at + count;
    codes_[ready_] = 0;
  }

  // From the boundary at on, takes the bytes below 0x80 other than c as the
  // single-byte characters they are, up to the first byte that is c or 0x80
  // or more, or the end: that offset.
  std::size_t takeAsciiUntil(std::size_t at, unsigned char c);

  // Goes on converting at the boundary at (not before ready()); the bytes
  // in between stay unconverted.
  void skipTo(std::size_t at) {
    ready_ = at;
    codes_[at] = 0;
  }

  // The boundary after the character at boundary at (before end()).
  std::size_t after(std::size_t at) {
    while (at >= ready_) more();
    return at + codeBytes(codes_[at]);
  }

 private:
  const unsigned char* bytes_;
  std::uint16_t* codes_;
  std::size_t end_;
  std::size_t ready_ = 0;
};

}  // namespace match
