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
// 0x40-0xFC the value is not a JIS code.
std::uint16_t sjisToJis(unsigned char lead, unsigned char trail);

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

// Bytes of the text character with this code.
inline unsigned codeBytes(std::uint16_t code) { return code < 0x100 ? 1 : 2; }

// The codes of a zero-terminated text, converted a few characters at a time as
// the search reaches them, so that a match near the start of a line costs no
// conversion of the rest. A lead byte directly before the terminator is
// dropped: the text ends before it.
class TextCodes {
 public:
  // codes has room for capacity entries; a text of capacity bytes or more does
  // not fit (it has at most as many characters as bytes, and one entry holds
  // the 0 that follows the converted characters).
  TextCodes(const char* text, std::uint16_t* codes, std::size_t capacity);

  bool fits() const { return fits_; }
  std::size_t byteLength() const { return byteLength_; }

  // codes()[k] for k < ready() are the first characters; codes()[ready()] is 0.
  const std::uint16_t* codes() const { return codes_; }
  std::size_t ready() const { return ready_; }

  // Converts some more characters; false when none were left.
  bool more();

 private:
  const unsigned char* next_;
  const unsigned char* end_;
  std::uint16_t* codes_;
  std::size_t ready_ = 0;
  std::size_t byteLength_;
  bool fits_;
};

}  // namespace match
