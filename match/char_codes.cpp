#include "match/char_codes.h"

#include <cstring>

namespace match {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether none of the eight bytes at s has its top bit set: then none is a
// lead byte, and from a boundary they are eight single-byte characters.
inline bool eightSingleBytes(const unsigned char* s) {
  std::uint64_t word;
  std::memcpy(&word, s, 8);
  return (word & kHighBits) == 0;
}

}  // namespace

std::uint16_t sjisToJis(unsigned char lead, unsigned char trail) {
  unsigned high = (2u * lead) & 0xFFu;
  unsigned low = (trail - 0x1Fu) & 0xFFu;
  if (low < 0x80) low = (low + 0xDEu + (low < 0x61 ? 1u : 0u)) & 0xFFu;
  return static_cast<std::uint16_t>(((256u * high + low + 0x1FA1u) & 0xFFFFu) & 0x7F7Fu);
}

std::size_t countCharacters(const unsigned char* from, const unsigned char* to) {
  std::size_t count = 0;
  while (from < to) {
    if (to - from >= 32 && eightSingleBytes(from) && eightSingleBytes(from + 8) && eightSingleBytes(from + 16) &&
        eightSingleBytes(from + 24)) {
      from += 32;
      count += 32;
      continue;
    }
    from += platform::is_sjis_lead(*from) ? 2 : 1;
    ++count;
  }
  return count;
}

TextCodes::TextCodes(const char* text, std::size_t length, std::uint16_t* codes)
    : bytes_(reinterpret_cast<const unsigned char*>(text)), codes_(codes), end_(length) {
  // The lead bytes at the end pair up from the boundary before them; one
  // left over stands alone and is dropped.
  std::size_t leads = 0;
  while (leads < length && platform::is_sjis_lead(bytes_[length - 1 - leads])) ++leads;
  if (leads % 2 != 0) --end_;
  codes_[0] = 0;
}

bool TextCodes::more() {
  constexpr std::size_t kChunk = 16;
  std::size_t q = ready_;
  if (q >= end_) return false;
  const unsigned char* s = bytes_;
  // Sixteen bytes none of which has its top bit set are sixteen characters:
  // the common case of markup and ASCII text, widened in one go.
  if (end_ - q >= kChunk && eightSingleBytes(s + q) && eightSingleBytes(s + q + 8)) {
    for (std::size_t k = 0; k < kChunk; ++k) codes_[q + k] = s[q + k];
    q += kChunk;
  } else {
    // A lead byte before end_ always has its second byte before end_ too:
    // end_ is a boundary.
    for (const std::size_t limit = q + kChunk < end_ ? q + kChunk : end_; q < limit;) {
      unsigned char byte = s[q];
      if (!platform::is_sjis_lead(byte)) {
        codes_[q++] = byte;
      } else {
        codes_[q] = doubleByteCode(byte, s[q + 1]);
        codes_[q + 1] = kSecondByte;
        q += 2;
      }
    }
  }
  ready_ = q;
  codes_[q] = 0;
  return true;
}

bool TextCodes::startsCharacter(std::size_t at) {
  if (at < ready_) return codes_[at] != kSecondByte;
  if (at == end_) return true;
  // Back over the lead bytes before at, to a byte that ends a character or
  // to ready_, which is a boundary too.
  std::size_t boundary = at;
  while (boundary > ready_ && platform::is_sjis_lead(bytes_[boundary - 1])) --boundary;
  if (boundary > ready_) skipTo(boundary);
  return (at - boundary) % 2 == 0;
}

}  // namespace match
