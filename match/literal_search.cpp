#include "match/literal_search.h"

#include <cstring>

#include "match/char_codes.h"
#include "match/compile.h"

namespace match {
namespace {

constexpr std::size_t kNowhere = ~std::size_t{0};

// Whether plain characters stand at the character boundary at (at most
// length) of a text of length bytes: from a boundary, bytes that are no lead
// bytes are as many characters. (Byte by byte: most texts differ in their
// first bytes, and a call of memcmp costs more than the few bytes of a name.)
inline bool plainStandsAt(const std::uint16_t* words, const LiteralChars& chars, const unsigned char* bytes,
                          std::size_t length, std::size_t at) {
  if (length - at < chars.bytes) return false;
  const std::uint16_t* letters = words + chars.at;
  for (std::size_t k = 0; k < chars.bytes; ++k)
    if (bytes[at + k] != letters[k]) return false;
  return true;
}

// The same for characters of which some are double-byte; chars must not be
// matchesNothing.
bool codesStandAt(const std::uint16_t* words, const LiteralChars& chars, const unsigned char* bytes, std::size_t length,
                  std::size_t at) {
  if (length - at < chars.bytes) return false;
  const unsigned char* s = bytes + at;
  for (std::size_t i = chars.at; i != chars.end; i = literalItemEnd(words, i)) {
    const auto code = static_cast<std::uint16_t>(literalCode(words, i));
    if (code < 0x100) {
      if (*s++ != code) return false;
    } else {
      // A lead byte here begins a character of two bytes, both within the
      // text: the sum of the characters' bytes fits.
      if (!platform::is_sjis_lead(s[0]) || doubleByteCode(s[0], s[1]) != code) return false;
      s += 2;
    }
  }
  return true;
}

inline bool literalStandsAt(const std::uint16_t* words, const LiteralChars& chars, const unsigned char* bytes,
                            std::size_t length, std::size_t at) {
  return chars.plain ? plainStandsAt(words, chars, bytes, length, at) : codesStandAt(words, chars, bytes, length, at);
}

// The first character boundary at which the characters (at least one)
// stand, or kNowhere.
std::size_t findLiteral(const std::uint16_t* words, const LiteralChars& chars, const unsigned char* bytes,
                        std::size_t length) {
  if (chars.rare < 0) {
    // Double-byte characters only, each tried at every boundary.
    for (std::size_t at = 0; length - at >= chars.bytes; at += platform::is_sjis_lead(bytes[at]) ? 2 : 1)
      if (literalStandsAt(words, chars, bytes, length, at)) return at;
    return kNowhere;
  }
  // Where the least common single-byte character stands, then the rest, then
  // whether a character begins there: a second byte can equal any of them.
  // Looking back for a boundary stops at the first byte that is no lead
  // byte, such as the least common character of the place tried before.
  const auto rare = static_cast<std::size_t>(chars.rare);
  for (std::size_t from = 0; length - from >= chars.bytes;) {
    const void* hit = std::memchr(bytes + from + rare, chars.rareByte, length - chars.bytes - from + 1);
    if (hit == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes) - rare;
    if (literalStandsAt(words, chars, bytes, length, at) && beginsCharacter(bytes, 0, at)) return at;
    from = at + 1;
  }
  return kNowhere;
}

// Whether the characters end at end, the end of the text's characters.
bool literalEndsAt(const std::uint16_t* words, const LiteralChars& chars, const unsigned char* bytes, std::size_t end) {
  if (end < chars.bytes) return false;
  const std::size_t at = end - chars.bytes;
  return literalStandsAt(words, chars, bytes, end, at) && beginsCharacter(bytes, 0, at);
}

}  // namespace

MatchOutcome searchLiteral(ByteSpan* span, const std::uint16_t* words, const PatternFacts& facts,
                           const unsigned char* bytes, std::size_t length) {
  const LiteralChars& chars = facts.head;
  if (chars.matchesNothing) return MatchOutcome::notFound;
  std::size_t at = 0;
  if (facts.endAnchored) {
    // One place only: where the characters end at the end.
    const std::size_t end = charactersEnd(bytes, length);
    if ((facts.anchored && end != chars.bytes) || !literalEndsAt(words, chars, bytes, end))
      return MatchOutcome::notFound;
    at = end - chars.bytes;
  } else if (facts.anchored) {
    if (!literalStandsAt(words, chars, bytes, length, 0)) return MatchOutcome::notFound;
  } else if (!chars.empty()) {
    at = findLiteral(words, chars, bytes, length);
    if (at == kNowhere) return MatchOutcome::notFound;
  }
  *span = {static_cast<std::uint16_t>(at), chars.bytes};
  return MatchOutcome::found;
}

MatchOutcome searchAlternatives(ByteSpan* span, const std::uint16_t* words, const PatternFacts& facts,
                                const unsigned char* bytes, std::size_t length) {
  const PairSet& starts = facts.alternativeStarts;
  for (std::size_t at = 0; at < length; ++at) {
    // After the last byte the text's terminator, which no word's pair holds
    // but a word of one byte.
    if (!starts.has(bytes[at], at + 1 < length ? bytes[at + 1] : 0) || !beginsCharacter(bytes, 0, at)) continue;
    for (std::size_t k = 0; k < facts.alternativeCount; ++k) {
      const LiteralChars& chars = facts.alternatives[k];
      if (facts.alternativeFirst[k] == bytes[at] && literalStandsAt(words, chars, bytes, length, at)) {
        *span = {static_cast<std::uint16_t>(at), chars.bytes};
        return MatchOutcome::found;
      }
    }
  }
  return MatchOutcome::notFound;
}

bool literalsFit(const std::uint16_t* words, const PatternFacts& facts, const unsigned char* bytes,
                 std::size_t length) {
  const LiteralChars& head = facts.head;
  if (facts.anchored && !head.empty() && (head.matchesNothing || !literalStandsAt(words, head, bytes, length, 0)))
    return false;
  const LiteralChars& tail = facts.tail;
  if (!tail.empty() && (tail.matchesNothing || !literalEndsAt(words, tail, bytes, charactersEnd(bytes, length))))
    return false;
  // The last first: a key's last characters tell it apart most often.
  for (std::size_t k = facts.requiredCount; k-- != 0;) {
    const LiteralChars& chars = facts.required[k];
    if (chars.matchesNothing || findLiteral(words, chars, bytes, length) == kNowhere) return false;
  }
  return true;
}

}  // namespace match
