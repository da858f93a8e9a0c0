#include "match/char_codes.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace match {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The set bits of a word. Without the popcnt instruction (x86-64's baseline)
// std::popcount is a call into the runtime library; this is a few
// instructions in place.
inline std::size_t countBits(std::uint64_t x) {
#if defined(__POPCNT__)
  return static_cast<std::size_t>(std::popcount(x));
#else
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::size_t>((x * 0x0101010101010101ull) >> 56);
#endif
}

// Whether none of the eight bytes at s has its top bit set: then none is a
// lead byte, and from a boundary they are eight single-byte characters.
inline bool eightSingleBytes(const unsigned char* s) {
  std::uint64_t word;
  std::memcpy(&word, s, 8);
  return (word & kHighBits) == 0;
}

// A bit for each of the 64 bytes at s that is a lead byte.
std::uint64_t leadMask(const unsigned char* s) {
#if defined(__SSE2__)
  // A lead byte xor 0x20 lies in 0xA1-0xDC, as in is_sjis_lead.
  const __m128i flip = _mm_set1_epi8(0x20), low = _mm_set1_epi8(static_cast<char>(0xA1)), span = _mm_set1_epi8(0x3B);
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
    __m128i offset = _mm_sub_epi8(_mm_xor_si128(bytes, flip), low);
    __m128i lead = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lead))} << (16 * k);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) mask |= std::uint64_t{platform::is_sjis_lead(s[k])} << k;
  return mask;
#endif
}

// The second bytes of double-byte characters among 64 bytes, given their lead
// bytes: the byte after a lead byte that begins a character, which is every
// other byte of a run of lead bytes and, after a run of odd length, the byte
// that follows it. carry tells whether the first byte is the second byte of
// a character begun before, and is set for the next 64 bytes.
std::uint64_t secondBytes(std::uint64_t leads, std::uint64_t& carry) {
  constexpr std::uint64_t kEvenBits = 0x5555555555555555ull;
  leads &= ~carry;  // a second byte begins nothing
  const std::uint64_t followsLead = leads << 1 | carry;
  // Adding the odd-numbered start bit of each run to the run itself clears
  // it and carries to the bit after it; runs that start on an even bit stay.
  const std::uint64_t oddStarts = leads & ~kEvenBits & ~followsLead;
  std::uint64_t evenStartRuns;
  carry = __builtin_add_overflow(oddStarts, leads, &evenStartRuns) ? 1 : 0;
  // Within a run the second bytes are every other byte from its start on.
  return (kEvenBits ^ (evenStartRuns << 1)) & followsLead;
}

}  // namespace

bool wellFormedPair(std::uint16_t code, unsigned char& lead, unsigned char& trail) {
  // doubleByteCode's steps backwards: the high byte is 2 * lead + 0x1F plus
  // the carry of the low byte (modulo 0x80), and 2 * lead is even, so the
  // high byte's parity gives the carry.
  // (A code of 0x8000 to 0x80FF has a high byte of 0, see doubleByteCode.)
  const unsigned high = code >= 0x8000 ? (code >> 8) - 0x80 : code >> 8, low = code & 0xFFu;
  if (high > 0x7F || low < 0x21 || low > 0x7E) return false;
  const unsigned carry = (high & 1u) ? 0 : 1;
  const unsigned twice = (high - 0x1Fu - carry) & 0x7Fu;
  // The second byte less 0x1F, as sjisToJis turns it before adding 0x1FA1.
  const unsigned turned = carry ? low + 0x5F : low - 0x21;
  const unsigned second = carry ? turned + 0x1F : turned + (turned < 0x3F ? 0x40 : 0x41);
  for (unsigned half = twice / 2; half < 0x100; half += 0x40) {
    if (!platform::is_sjis_lead(static_cast<unsigned char>(half))) continue;
    if (doubleByteCode(static_cast<unsigned char>(half), static_cast<unsigned char>(second)) != code) continue;
    lead = static_cast<unsigned char>(half);
    trail = static_cast<unsigned char>(second);
    return true;
  }
  return false;
}

void widen(const unsigned char* bytes, std::uint16_t* codes, std::size_t count) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; count - k >= 16; k += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + k), _mm_unpacklo_epi8(sixteen, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + k + 8), _mm_unpackhi_epi8(sixteen, zero));
  }
#endif
  for (; k < count; ++k) codes[k] = bytes[k];
}

std::size_t countCharacters(const unsigned char* from, const unsigned char* to) {
  // Text without a byte of 0x80 or more, the common start of a line, is one
  // character per byte.
  const unsigned char* ascii = from;
  while (to - ascii >= 8 && eightSingleBytes(ascii)) ascii += 8;
  while (ascii < to && *ascii < 0x80) ++ascii;
  if (ascii == to) return static_cast<std::size_t>(to - from);
  const auto bytes = static_cast<std::size_t>(to - from);
  from = ascii;  // a boundary: every byte before it is a character
  std::size_t second = 0;
  std::uint64_t carry = 0;
  for (; to - from >= 64; from += 64) second += countBits(secondBytes(leadMask(from), carry));
  if (from < to) {
    unsigned char rest[64] = {};
    std::memcpy(rest, from, static_cast<std::size_t>(to - from));
    second += countBits(secondBytes(leadMask(rest), carry));
  }
  return bytes - second;
}

std::size_t charactersEnd(const unsigned char* bytes, std::size_t length) {
  // The lead bytes at the end pair up from the boundary before them; one
  // left over stands alone.
  return beginsCharacter(bytes, 0, length) ? length : length - 1;
}

TextCodes::TextCodes(const char* text, std::size_t length, std::uint16_t* codes)
    : bytes_(reinterpret_cast<const unsigned char*>(text)), codes_(codes), end_(charactersEnd(bytes_, length)) {
  codes_[0] = 0;
}

bool TextCodes::more() {
  constexpr std::size_t kChunk = 16;
  std::size_t q = ready_;
  if (q >= end_) return false;
  const unsigned char* s = bytes_;
  // Sixteen (or eight) bytes none of which has its top bit set are as many
  // characters: the common case of markup and ASCII text, widened in one go.
  if (end_ - q >= kChunk / 2 && eightSingleBytes(s + q)) {
    std::size_t count = end_ - q >= kChunk && eightSingleBytes(s + q + 8) ? kChunk : kChunk / 2;
    widen(s + q, codes_ + q, count);
    q += count;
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

std::size_t TextCodes::takeAsciiUntil(std::size_t at, unsigned char c) {
  std::size_t q = at;
#if defined(__SSE2__)
  const __m128i stop = _mm_set1_epi8(static_cast<char>(c));
  for (; end_ - q >= 16; q += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_ + q));
    // A byte's top bit, or all of them where it equals c.
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, stop), bytes)));
    if (found != 0) {
      q += static_cast<std::size_t>(std::countr_zero(found));
      takeSingleBytes(at, q - at);
      return q;
    }
  }
#endif
  while (q < end_ && bytes_[q] < 0x80 && bytes_[q] != c) ++q;
  takeSingleBytes(at, q - at);
  return q;
}

bool TextCodes::startsCharacter(std::size_t at) {
  if (at < ready_) return codes_[at] != kSecondByte;
  if (at == end_) return true;
  // Back over the lead bytes before at, to a byte that ends a character or
  // to ready_, which is a boundary too.
  const std::size_t boundary = leadRunStart(bytes_, ready_, at);
  if (boundary > ready_) skipTo(boundary);
  return (at - boundary) % 2 == 0;
}

}  // namespace match
