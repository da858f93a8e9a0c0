#include "match/char_codes.h"

#include <cstring>

namespace match {

std::uint16_t sjisToJis(unsigned char lead, unsigned char trail) {
  unsigned high = (2u * lead) & 0xFFu;
  unsigned low = (trail - 0x1Fu) & 0xFFu;
  if (low < 0x80) low = (low + 0xDEu + (low < 0x61 ? 1u : 0u)) & 0xFFu;
  return static_cast<std::uint16_t>(((256u * high + low + 0x1FA1u) & 0xFFFFu) & 0x7F7Fu);
}

TextCodes::TextCodes(const char* text, std::uint16_t* codes, std::size_t capacity)
    : next_(reinterpret_cast<const unsigned char*>(text)),
      codes_(codes),
      byteLength_(std::strlen(text)),
      fits_(byteLength_ < capacity) {
  end_ = fits_ ? next_ + byteLength_ : next_;
  codes_[0] = 0;
}

bool TextCodes::more() {
  constexpr std::size_t kChunk = 16;
  if (next_ == end_) return false;
  const unsigned char* s = next_;
  std::size_t count = ready_;
  // Sixteen bytes none of which has its top bit set are sixteen characters
  // (the terminator lies at end_, not before): the common case of markup and
  // ASCII text, widened in one go.
  if (end_ - s >= static_cast<std::ptrdiff_t>(kChunk)) {
    std::uint64_t low, high;
    std::memcpy(&low, s, 8);
    std::memcpy(&high, s + 8, 8);
    if (((low | high) & 0x8080808080808080ull) == 0) {
      for (std::size_t k = 0; k < kChunk; ++k) codes_[count + k] = s[k];
      next_ = s + kChunk;
      ready_ = count + kChunk;
      codes_[ready_] = 0;
      return true;
    }
  }
  for (const std::size_t limit = count + kChunk; count < limit && s != end_;) {
    unsigned char byte = *s;
    if (!platform::is_sjis_lead(byte)) {
      codes_[count++] = byte;
      ++s;
    } else if (s + 1 == end_) {
      ++s;  // lone lead byte: the text ends before it
    } else {
      codes_[count++] = doubleByteCode(byte, s[1]);
      s += 2;
    }
  }
  next_ = s;
  codes_[count] = 0;
  bool added = count != ready_;
  ready_ = count;
  return added;
}

}  // namespace match
