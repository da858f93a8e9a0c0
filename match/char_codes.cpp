#include "match/char_codes.h"

namespace match {

std::uint16_t sjisToJis(unsigned char lead, unsigned char trail) {
  unsigned high = (2u * lead) & 0xFFu;
  unsigned low = (trail - 0x1Fu) & 0xFFu;
  if (low < 0x80) low = (low + 0xDEu + (low < 0x61 ? 1u : 0u)) & 0xFFu;
  return static_cast<std::uint16_t>(((256u * high + low + 0x1FA1u) & 0xFFFFu) & 0x7F7Fu);
}

int textToCodes(const char* text, std::uint16_t* codes, std::size_t capacity) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t count = 0;
  while (count < capacity) {
    unsigned char byte = s[0];
    if (byte < 0x80) {
      if (byte == 0) return static_cast<int>(count);
      codes[count++] = byte;
      ++s;
    } else if (!isLeadByte(byte)) {
      codes[count++] = byte;
      ++s;
    } else {
      if (s[1] == 0) return static_cast<int>(count);  // lone lead byte: the text ends before it
      codes[count++] = doubleByteCode(byte, s[1]);
      s += 2;
    }
  }
  // Full: the text fits only if nothing but a lone lead byte is left.
  if (s[0] == 0 || (isLeadByte(s[0]) && s[1] == 0)) return static_cast<int>(count);
  return -1;
}

}  // namespace match
