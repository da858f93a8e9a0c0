// What the searches learn from a compiled pattern before they read a text.
//
// Computed from the finished words, never while compiling: describePattern
// gives the cheap facts that let a search pass over texts and text positions
// without trying them, layOutSlots the numbering of search states that the
// bit-state backtracker and the Pike VM keep their marks under.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/class_table.h"
#include "match/limits.h"

namespace match {

// A set of byte values.
struct ByteSet {
  std::uint64_t bits[4] = {};
  bool has(unsigned char b) const { return (bits[b >> 6] >> (b & 63)) & 1; }
  void add(unsigned b) { bits[b >> 6] |= std::uint64_t{1} << (b & 63); }
};

// Words words[at] to words[at + length - 1], each a single-byte character;
// the one at words[at + rare] is the least common in text and markup, the
// byte to look for first.
struct LiteralRun {
  std::uint16_t at;
  std::uint16_t length;
  std::uint16_t rare;
};

// Where a run stands in bytes[from, to) (to being at most the text's end),
// or to when it does not.
std::size_t findRun(const std::uint16_t* words, const LiteralRun& run, const unsigned char* bytes, std::size_t from,
                    std::size_t to);

inline constexpr std::size_t kMaxRuns = 8;

// Literal characters that stand at one end of every match: the words
// [at, end), consecutive items of the pattern's outermost sequence that are
// each one character (a literal word, an escaped code, "$" where it is the
// character $). Unlike a LiteralRun they may hold double-byte characters,
// which are compared by code, since more than one pair of bytes can have the
// same code. (No member has a default of its own: the facts keep arrays of
// them, which a pattern's compile would otherwise fill in every time.)
struct LiteralChars {
  std::uint16_t at;
  std::uint16_t end;
  std::uint16_t bytes;   // the bytes they take in a text: one per code below 0x100, two per other code
  bool plain;            // each a literal word of a single-byte character: the text's byte k is word at + k
  bool matchesNothing;   // a code no text character has: 0, or a lead byte's value below 0x100
  int rare;              // byte offset of the least common byte to look for, -1 when none
  unsigned char rareByte;

  bool empty() const { return at == end; }
};

// The characters [at, end) before any is read: none yet.
inline LiteralChars noChars(std::size_t at, std::size_t end) {
  return {static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(end), 0, true, false, -1, 0};
}

// A set of pairs of bytes, hashed into 4096 bits: the first two bytes of the
// words of a pattern that is literal words and "|" only (a word of one byte
// with every byte after it).
struct PairSet {
  std::uint64_t bits[64];  // cleared where a pattern of words is found
  // Spread apart: Japanese text holds few of the pairs there are, many of
  // them often (a lead byte 0x82 before the second byte of a hiragana).
  static unsigned slot(unsigned char first, unsigned char second) {
    return (first * 0x3F1u + second * 0x35u) & 0xFFFu;
  }
  bool has(unsigned char first, unsigned char second) const {
    const unsigned k = slot(first, second);
    return (bits[k >> 6] >> (k & 63)) & 1;
  }
  void add(unsigned char first, unsigned char second) {
    const unsigned k = slot(first, second);
    bits[k >> 6] |= std::uint64_t{1} << (k & 63);
  }
};

struct PatternFacts {
  bool anchored = false;     // the pattern begins with "^": a match starts at 0 only
  std::uint16_t first = 0;   // the word an attempt begins at (1 after the anchor)

  // Runs of single-byte characters that every match holds, each lying after
  // the one before (the first kMaxRuns such runs): the literal items of the
  // pattern's outermost sequence that no repetition or alternation wraps.
  LiteralRun runs[kMaxRuns];
  std::size_t runCount = 0;
  bool runAtStart = false;   // every match begins with runs[0]
  // The literal characters of the outermost sequence with double-byte ones
  // among them, from one other item to the next, that every match holds
  // (the first kMaxRuns such): the head and tail below are checked where
  // they stand instead when the pattern is anchored there.
  LiteralChars required[kMaxRuns];
  std::size_t requiredCount = 0;

  // The literal characters of the outermost sequence at its start (after
  // "^"; with "^" every match begins with them), and those right before a
  // closing "$" (every match ends with them).
  LiteralChars head = noChars(0, 0), tail = noChars(0, 0);
  bool endAnchored = false;  // the outermost sequence ends with "$", the end of the text
  bool literalOnly = false;  // the pattern is head alone, between the anchors it has (tail is empty then)
  // The pattern is literal words and "|" only (kMaxLiteralAlternatives at
  // most), no anchor, each word's first two bytes known: its words in their
  // order, and the pairs they begin with, so that one pass over the text
  // finds where any of them can stand.
  bool literalAlternatives = false;
  LiteralChars alternatives[kMaxLiteralAlternatives];
  unsigned char alternativeFirst[kMaxLiteralAlternatives];  // the byte each begins with
  std::size_t alternativeCount = 0;
  PairSet alternativeStarts;
  // A pattern that is "^" and a plain head alone is decided by the text's
  // first bytes: the first eight of them at most as a text's first eight
  // bytes are loaded into a word, and which of those bytes count.
  bool plainPrefix = false;
  std::uint64_t prefixBytes = 0;
  std::uint64_t prefixMask = 0;

  // The tables of the first kMaxClassTables bracket expressions that are a
  // repetition's whole operand, by the word the expression begins at.
  ClassTable classes[kMaxClassTables];
  std::uint16_t classWords[kMaxClassTables];
  std::size_t classCount = 0;
  const ClassTable* classAt(std::size_t word) const {
    for (std::size_t k = 0; k < classCount; ++k)
      if (classWords[k] == word) return &classes[k];
    return nullptr;
  }

  // Where a match can begin.
  bool emptyAnywhere = false;  // a match can be empty, at any position
  bool emptyAtEnd = false;     // a match can be empty at the end of the text ("$")
  bool anyByte = false;        // a match can begin with any character
  ByteSet firstBytes;          // else: the bytes a match's first character can begin with
  int onlyFirstByte = -1;      // the one byte of firstBytes when it holds exactly one
};

// The facts of a compiled pattern of wordCount words (the last one 0x0000).
PatternFacts describePattern(const std::uint16_t* words, std::size_t wordCount);

// Whether the length bytes hold every run every match holds, each after the
// one before: without them no match can stand, and the text needs no
// conversion. *first is where the first run first stands (0 without runs).
bool holdsRuns(const std::uint16_t* words, const PatternFacts& facts, const unsigned char* bytes, std::size_t length,
               std::size_t* first);

// The search states that lead to a choice. A state is a word, a text position
// and its fresh count: how many of the innermost repetitions around the word
// have begun their current iteration without taking a character since. That
// count is all that remains of the iteration starts: a loop end leaves the
// loop when its own iteration is fresh. Only the repetitions whose operand
// can match the empty string matter, and only as far out as they are
// directly nested in one another, so each choice word gets one slot per
// fresh count from 0 up to that depth.
struct SlotLayout {
  std::uint16_t base[kMaxSlottedWords];   // the first slot of a choice word
  std::uint16_t depth[kMaxSlottedWords];  // its largest fresh count that matters
  std::size_t slotCount = 0;

  std::size_t slot(std::size_t word, unsigned fresh) const {
    return base[word] + (fresh < depth[word] ? fresh : depth[word]);
  }
};

// Numbers the states of the choice words of a compiled pattern of wordCount
// words; false when it has more than kMaxSlottedWords words or its states
// need more than kMaxSlots slots.
bool layOutSlots(const std::uint16_t* words, std::size_t wordCount, SlotLayout& layout);

// The slot layout of one pattern, laid out the first time a search asks for
// it: most searches end long before they would.
class LazySlots {
 public:
  LazySlots(const std::uint16_t* words, std::size_t wordCount) : words_(words), wordCount_(wordCount) {}

  // Null when the pattern's states do not fit.
  const SlotLayout* get() {
    if (state_ == State::unknown) state_ = layOutSlots(words_, wordCount_, layout_) ? State::fits : State::tooMany;
    return state_ == State::fits ? &layout_ : nullptr;
  }

 private:
  enum class State { unknown, fits, tooMany };
  const std::uint16_t* words_;
  std::size_t wordCount_;
  State state_ = State::unknown;
  SlotLayout layout_;
};

}  // namespace match
