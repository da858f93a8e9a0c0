#include "match/pattern_facts.h"

#include <bit>
#include <cstring>
#include <utility>

#include "match/char_codes.h"
#include "match/compile.h"
#include "platform/sjis.h"

namespace match {
namespace {

// The word after the item that begins at word i of a sequence.
std::size_t itemEnd(const std::uint16_t* words, std::size_t i) {
  switch (words[i]) {
    case word::escaped:
      return i + 2;
    case word::bracket:
    case word::star:
    case word::plus:
    case word::optional:
      return offsetTarget(words, i);
    case word::alternative:
      // The right side begins where the offset leads; the word before it is
      // the left side's end, which leads past the right side.
      return offsetTarget(words, offsetTarget(words, i) - 2);
    default:
      return i + 1;
  }
}

// For each byte that is a character of its own (no lead byte, not 0: only
// such bytes can be looked for directly in a text), 1 plus
// how seldom it stands in the texts the programs search (symbol names,
// Japanese index pages with their markup): 1 for lower-case letters, digits,
// blanks and markup, more for capitals and the rarer signs; 0 for the others.
struct SingleBytes {
  unsigned char rarity[256] = {};
  constexpr SingleBytes() {
    for (unsigned b = 1; b < 256; ++b) rarity[b] = platform::is_sjis_lead(static_cast<unsigned char>(b)) ? 0 : 1;
    for (unsigned b = 'A'; b <= 'Z'; ++b) rarity[b] = 3;
    for (const char* c = "-_();'!,:="; *c; ++c) rarity[static_cast<unsigned char>(*c)] = 2;
    for (const char* c = "?&#%@[]{}\\^`|~$*+"; *c; ++c) rarity[static_cast<unsigned char>(*c)] = 4;
    for (unsigned b = 1; b < 0x20; ++b) rarity[b] = 4;
    for (unsigned b = 0xA1; b <= 0xDF; ++b) rarity[b] = 2;  // half-width katakana
    rarity[0x0A] = 1;  // line feed
    rarity[0x09] = 2;  // tab
  }
};
constexpr SingleBytes kSingleBytes;

// How seldom the literal word stands in a text, or 0 when it is no
// single-byte character.
inline unsigned singleByteRarity(std::uint16_t w) { return w < 0x100 ? kSingleBytes.rarity[w] : 0; }

// How seldom the bytes of a double-byte character stand in a Japanese page:
// kana and punctuation (lead bytes 0x81 to 0x83) are everywhere, so are the
// second bytes of hiragana (0x9F to 0xF1) and ASCII letters in lower case;
// a kanji's lead byte less so, a kanji's second byte that is a capital or a
// rare sign seldom.
inline unsigned leadRarity(unsigned char lead) { return lead <= 0x83 ? 1 : 2; }
inline unsigned trailRarity(unsigned char lead, unsigned char trail) {
  if (lead <= 0x83) return 1;
  if (trail < 0x80) return kSingleBytes.rarity[trail] > 1 ? kSingleBytes.rarity[trail] : 1;
  return trail >= 0x9F && trail <= 0xF1 ? 1 : 2;
}

// Takes the byte at offset of a literal as its rarest when it is rarer than
// the one found before. Of two bytes as rare the later one is taken: a
// word's end tells it apart from its kin more often than its start (記事番号
// from 記事).
inline void considerRare(LiteralChars& chars, unsigned& rarest, std::size_t offset, unsigned char byte,
                         unsigned rarity) {
  if (rarity < rarest) return;
  rarest = rarity;
  chars.rare = static_cast<int>(offset);
  chars.rareByte = byte;
}

// The characters of the words [at, end), items that are each one literal
// character. A double-byte character's bytes are looked for only when it is
// a well-formed pair, which no other pair of bytes shares (but for a second
// byte of 0x80, whose 0x7F twin has the same code: such a second byte is
// never the byte looked for).
LiteralChars describeChars(const std::uint16_t* words, std::size_t at, std::size_t end) {
  LiteralChars chars = noChars(at, end);
  unsigned rarest = 0;
  for (std::size_t i = at; i != end; i = literalItemEnd(words, i)) {
    const auto code = static_cast<std::uint16_t>(literalCode(words, i));
    if (code >= 0x100) {
      unsigned char lead, trail;
      if (wellFormedPair(code, lead, trail)) {
        considerRare(chars, rarest, chars.bytes, lead, leadRarity(lead));
        if (trail != 0x80) considerRare(chars, rarest, chars.bytes + 1u, trail, trailRarity(lead, trail));
      }
      chars.plain = false;
      chars.bytes += 2;
      continue;
    }
    const unsigned rarity = singleByteRarity(code);
    if (rarity == 0) chars.matchesNothing = true;
    else considerRare(chars, rarest, chars.bytes, static_cast<unsigned char>(code), rarity);
    if (rarity == 0 || words[i] != code) chars.plain = false;
    chars.bytes += 1;
  }
  return chars;
}

// The characters of a run from one end of a sequence to the other: the
// same, measured already.
LiteralChars describeRun(const std::uint16_t* words, const LiteralRun& run) {
  LiteralChars chars = noChars(run.at, run.at + run.length);
  chars.bytes = run.length;
  chars.rare = run.rare;
  chars.rareByte = static_cast<unsigned char>(words[run.at + run.rare]);
  return chars;
}

// The literal characters [at, end) of the outermost sequence as one that
// every match holds, when they take a double-byte character (the runs hold
// the others).
void noteRequired(const std::uint16_t* words, std::size_t at, std::size_t end, PatternFacts& facts) {
  if (at == end || facts.requiredCount == kMaxRuns) return;
  const LiteralChars chars = describeChars(words, at, end);
  if (!chars.plain) facts.required[facts.requiredCount++] = chars;
}

// One walk over the outermost sequence: its runs, the literal characters
// at both of its ends, and those in between that hold double-byte ones.
void findRunsAndEnds(const std::uint16_t* words, PatternFacts& facts) {
  constexpr std::size_t kUnset = ~std::size_t{0};
  std::size_t i = facts.first;
  std::size_t headEnd = kUnset;  // the first item that is no literal character
  std::size_t stretch = i;       // the first of the literal characters after the last other item
  LiteralRun run{};              // the last run
  for (;;) {
    const std::size_t start = i;
    std::size_t rare = i;
    unsigned rarest = 0;
    for (unsigned rarity; (rarity = singleByteRarity(words[i])) != 0; ++i) {
      if (rarity > rarest) {
        rarest = rarity;
        rare = i;
      }
    }
    if (i != start) {
      run = {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(i - start),
             static_cast<std::uint16_t>(rare - start)};
      if (facts.runCount != kMaxRuns) facts.runs[facts.runCount++] = run;
    }
    if (words[i] == word::end || (words[i] == word::dollar && words[i + 1] == word::end)) break;
    if (literalCode(words, i) >= 0) {  // a character that is no part of a run
      i = literalItemEnd(words, i);
      continue;
    }
    // The literal characters before this item: the head, which an anchored
    // pattern checks where it stands, or characters anywhere in between.
    if (headEnd == kUnset) {
      headEnd = i;
      if (!facts.anchored) noteRequired(words, stretch, i, facts);
    } else {
      noteRequired(words, stretch, i, facts);
    }
    i = itemEnd(words, i);
    stretch = i;
  }
  facts.runAtStart = facts.runCount != 0 && facts.runs[0].at == facts.first;
  facts.endAnchored = words[i] == word::dollar;
  // The tail, which a pattern ending with "$" checks where it stands.
  if (headEnd != kUnset && !facts.endAnchored) noteRequired(words, stretch, i, facts);
  facts.literalOnly = headEnd == kUnset;
  if (facts.literalOnly) headEnd = i;
  // Each end is mostly a run, measured already, or nothing.
  const bool headIsRun = facts.runAtStart && facts.runs[0].at + facts.runs[0].length == headEnd;
  facts.head = headIsRun ? describeRun(words, facts.runs[0]) : describeChars(words, facts.first, headEnd);
  if (facts.literalOnly && facts.anchored && !facts.endAnchored && facts.head.plain) {
    facts.plainPrefix = true;
    unsigned char image[8] = {}, mask[8] = {};
    for (std::size_t k = 0; k < facts.head.bytes && k < 8; ++k) {
      image[k] = static_cast<unsigned char>(words[facts.head.at + k]);
      mask[k] = 0xFF;
    }
    std::memcpy(&facts.prefixBytes, image, 8);
    std::memcpy(&facts.prefixMask, mask, 8);
  }
  if (!facts.endAnchored || facts.literalOnly) return;
  const bool tailIsRun = run.length != 0 && run.at == stretch && run.at + run.length == i;
  facts.tail = tailIsRun ? describeRun(words, run) : describeChars(words, stretch, i);
}

// Whether the words [at, end) are literal characters, at least one.
bool literalChars(const std::uint16_t* words, std::size_t at, std::size_t end) {
  if (at == end) return false;
  for (std::size_t i = at; i < end; i = literalItemEnd(words, i))
    if (literalCode(words, i) < 0) return false;
  return true;
}

// Adds the pairs of bytes the literal characters can begin with; false
// when they are not known: a first character that is no well-formed pair,
// or a single byte followed by one.
bool addStarts(const std::uint16_t* words, const LiteralChars& chars, PairSet& starts) {
  const auto first = static_cast<std::uint16_t>(literalCode(words, chars.at));
  unsigned char lead, trail;
  if (first >= 0x100) {
    if (!wellFormedPair(first, lead, trail)) return false;
    starts.add(lead, trail);
    if (trail == 0x80) starts.add(lead, 0x7F);  // the twin of the same code
    return true;
  }
  const std::size_t next = literalItemEnd(words, chars.at);
  if (next == chars.end) {  // a word of one byte: any byte after it, the end too
    for (unsigned b = 0; b < 256; ++b) starts.add(static_cast<unsigned char>(first), static_cast<unsigned char>(b));
    return true;
  }
  const auto second = static_cast<std::uint16_t>(literalCode(words, next));
  if (second < 0x100) {
    starts.add(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
    return true;
  }
  if (!wellFormedPair(second, lead, trail)) return false;
  starts.add(static_cast<unsigned char>(first), lead);
  return true;
}

// A pattern of wordCount words that is literal words and "|" only: A|B|C
// compiles into an alternation of A and of the rest, B|C, each going on
// at the end of the pattern. Words that match nothing are left out; an
// empty word makes the pattern no such pattern.
void findWords(const std::uint16_t* words, std::size_t wordCount, PatternFacts& facts) {
  facts.alternativeStarts = PairSet{};
  std::size_t i = 0;
  for (;;) {
    std::size_t at = i, end;
    const bool last = words[i] != word::alternative;
    if (last) {
      at = i;
      end = i;
      while (words[end] != word::end) end = literalItemEnd(words, end);
    } else {
      at = i + 2;
      end = offsetTarget(words, i) - 2;  // the left side's alternativeEnd
      if (offsetTarget(words, end) != wordCount - 1) return;  // something follows the alternation
    }
    if (!literalChars(words, at, end) || facts.alternativeCount == kMaxLiteralAlternatives) return;
    const LiteralChars chars = describeChars(words, at, end);
    if (!chars.matchesNothing) {
      if (!addStarts(words, chars, facts.alternativeStarts)) return;
      const auto first = static_cast<std::uint16_t>(literalCode(words, chars.at));
      unsigned char lead = static_cast<unsigned char>(first), trail;
      if (first >= 0x100) wellFormedPair(first, lead, trail);  // well-formed: addStarts took it
      facts.alternativeFirst[facts.alternativeCount] = lead;
      facts.alternatives[facts.alternativeCount++] = chars;
    }
    if (last) break;
    i = offsetTarget(words, i);
  }
  facts.literalAlternatives = true;
}

// The tables of the bracket expressions that are a repetition's whole
// operand, X* or X+: the runs the searches take over many characters.
void findRunClasses(const std::uint16_t* words, PatternFacts& facts) {
  for (std::size_t i = facts.first; words[i] != word::end && facts.classCount != kMaxClassTables;) {
    const std::uint16_t w = words[i];
    if (isLiteralWord(w)) {
      ++i;
      continue;
    }
    switch (w) {
      case word::star:
      case word::plus:
        if (offsetAt(words, i) > 0 && words[i + 2] == word::bracket &&
            offsetTarget(words, i + 2) == offsetTarget(words, i) - 2) {
          facts.classes[facts.classCount] = ClassTable(words + i + 4);
          facts.classWords[facts.classCount++] = static_cast<std::uint16_t>(i + 2);
        }
        i += 2;
        break;
      case word::optional:
      case word::alternative:
      case word::alternativeEnd:
        i += 2;
        break;
      default:
        i = itemEnd(words, i);
        break;
    }
  }
}

// The first bytes of a match: the characters that the words reachable from
// the first word without taking a character can take.
class FirstBytes {
 public:
  FirstBytes(const std::uint16_t* words, PatternFacts& facts) : words_(words), facts_(facts) {}

  void find(std::size_t wordCount) {
    for (std::size_t k = 0; k < (wordCount + 63) / 64; ++k) seen_[k] = 0;
    std::size_t pending = 0;
    stack_[pending++] = facts_.first;
    while (pending != 0 && !facts_.emptyAnywhere) follow(stack_[--pending], pending);
    if (facts_.emptyAnywhere || facts_.anyByte) return;
    int only = -1;
    for (int k = 0; k < 4; ++k) {
      std::uint64_t part = facts_.firstBytes.bits[k];
      if (part == 0) continue;
      if (only >= 0 || (part & (part - 1)) != 0) return;  // more than one byte
      only = 64 * k + std::countr_zero(part);
    }
    facts_.onlyFirstByte = only;
  }

 private:
  void addCode(std::uint16_t code) {
    if (code == 0) return;  // no character has it
    if (code < 0x100) {
      if (!platform::is_sjis_lead(static_cast<unsigned char>(code))) facts_.firstBytes.add(code);
      return;
    }
    unsigned char lead, trail;
    if (wellFormedPair(code, lead, trail)) facts_.firstBytes.add(lead);  // the one lead byte of that code
    else addLeads(code, code);
  }

  // The lead bytes of the double-byte characters whose codes can lie in
  // [low, high] (high at least 0x100). doubleByteCode gives a lead byte L
  // high bytes of 2 * L + 0x1F and one more (modulo 0x80, the carry of the
  // second byte), and a high byte of 0 becomes 0x80.
  void addLeads(unsigned low, unsigned high) {
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      const auto byte = static_cast<unsigned char>(lead);
      if (!platform::is_sjis_lead(byte) || facts_.firstBytes.has(byte)) continue;
      for (unsigned carry = 0; carry < 2; ++carry) {
        unsigned top = (2 * lead + 0x1F + carry) & 0x7F;
        if (top == 0) top = 0x80;
        if (top * 0x100 <= high && top * 0x100 + 0xFF >= low) facts_.firstBytes.add(lead);
      }
    }
  }

  void addBracket(const std::uint16_t* members) {
    if (*members == word::caret) {
      facts_.anyByte = true;
      return;
    }
    for (std::uint16_t w; (w = *members) != word::end;) {
      if (w == word::range) {
        unsigned low = members[1], high = members[2];
        if (low > high) std::swap(low, high);
        for (unsigned b = low; b <= high && b < 0x100; ++b) addCode(static_cast<std::uint16_t>(b));
        if (high >= 0x100) addLeads(low, high);
        members += 3;
      } else if (w == word::escaped) {
        addCode(members[1]);
        members += 2;
      } else {
        addCode(w);
        ++members;
      }
    }
  }

  // Follows the words from i without taking a character, leaving the other
  // branch of each choice on the stack.
  void follow(std::size_t i, std::size_t& pending) {
    for (;;) {
      if ((seen_[i >> 6] >> (i & 63)) & 1) return;
      seen_[i >> 6] |= std::uint64_t{1} << (i & 63);
      std::uint16_t w = words_[i];
      if (isLiteralWord(w)) return addCode(w);
      if (w == word::end) {
        facts_.emptyAnywhere = true;
        return;
      }
      std::int16_t offset = offsetAt(words_, i);
      switch (w) {
        case word::escaped:
          return addCode(words_[i + 1]);
        case word::any:
          facts_.anyByte = true;
          return;
        case word::dollar:
          if (words_[i + 1] == word::end) facts_.emptyAtEnd = true;
          else addCode(0x0024);
          return;
        case word::bracket:
          return addBracket(words_ + i + 2);
        case word::alternative:
          stack_[pending++] = static_cast<std::uint16_t>(offsetTarget(words_, i));
          i += 2;
          break;
        case word::alternativeEnd:
          i = offsetTarget(words_, i);
          break;
        case word::star:
        case word::plus:
        case word::optional:
          if (offset > 0) {
            if (w != word::plus) stack_[pending++] = static_cast<std::uint16_t>(offsetTarget(words_, i));
          } else if (w != word::optional) {
            stack_[pending++] = static_cast<std::uint16_t>(offsetTarget(words_, i));  // a further iteration
          }
          i += 2;
          break;
        default:
          return;
      }
    }
  }

  const std::uint16_t* words_;
  PatternFacts& facts_;
  std::uint64_t seen_[kMaxPatternWords / 64];
  std::uint16_t stack_[kMaxPatternWords];
};

// The first walk of layOutSlots: whether the operand of each repetition can
// match the empty string, noted in depth[] at its entry word (1 or 0). A "$"
// at the end counts as empty, which only errs towards more slots.
class EmptyOperands {
 public:
  EmptyOperands(const std::uint16_t* words, SlotLayout& layout) : words_(words), layout_(layout) {}

  void note(std::size_t i) {
    for (;;) {
      closeAlternations(i);
      const std::uint16_t w = words_[i];
      if (w == word::end) return;
      if (isLiteralWord(w)) {
        empty_ = false;
        ++i;
        continue;
      }
      switch (w) {
        case word::dollar:
          if (words_[i + 1] != word::end) empty_ = false;
          ++i;
          break;
        case word::alternative:
          open(i, false);
          i += 2;
          break;
        case word::alternativeEnd:
          endLeftSide(offsetTarget(words_, i));
          i += 2;
          break;
        case word::star:
        case word::plus:
        case word::optional:
          if (offsetAt(words_, i) > 0) open(i, true);
          else closeRepetition(w);
          i += 2;
          break;
        default:  // a character: escaped, any, bracket
          empty_ = false;
          i = itemEnd(words_, i);
          break;
      }
    }
  }

 private:
  struct Open {
    std::uint16_t at;
    std::uint16_t end;  // of an alternation's right side, once its left side is done
    bool before;        // the enclosing sequence could be empty up to the construct
    bool left;          // an alternation's left side can be empty
    bool alternation;
  };

  void open(std::size_t at, bool repetition) {
    open_[depth_++] = {static_cast<std::uint16_t>(at), repetition ? std::uint16_t{0} : std::uint16_t{0xFFFF}, empty_,
                       false, !repetition};
    empty_ = true;
  }

  void endLeftSide(std::size_t rightEnd) {
    Open& o = open_[depth_ - 1];
    o.left = empty_;
    o.end = static_cast<std::uint16_t>(rightEnd);
    empty_ = true;
  }

  // The alternations whose right side ends at word i: empty when either
  // side is.
  void closeAlternations(std::size_t i) {
    while (depth_ != 0 && open_[depth_ - 1].alternation && open_[depth_ - 1].end == i) {
      const Open& o = open_[--depth_];
      empty_ = o.before && (o.left || empty_);
    }
  }

  void closeRepetition(std::uint16_t w) {
    const Open& o = open_[--depth_];
    layout_.depth[o.at] = empty_;
    empty_ = o.before && (w != word::plus || empty_);
  }

  const std::uint16_t* words_;
  SlotLayout& layout_;
  Open open_[kMaxSlottedWords / 2 + 1];
  std::size_t depth_ = 0;
  bool empty_ = true;  // the current sequence can be empty so far
};

// The second walk of layOutSlots: the slots of each choice word, one per
// fresh count up to the number of repetitions with an operand that can be
// empty, directly nested in one another, around the word (run_).
class SlotNumbering {
 public:
  SlotNumbering(const std::uint16_t* words, SlotLayout& layout) : words_(words), layout_(layout) {}

  // The number of slots, counted up to just past kMaxSlots at most.
  std::size_t number(std::size_t i) {
    while (words_[i] != word::end && slots_ <= kMaxSlots) {
      const std::uint16_t w = words_[i];
      if (isLiteralWord(w)) {
        ++i;
        continue;
      }
      switch (w) {
        case word::alternative:
          give(i);
          i += 2;
          break;
        case word::star:
        case word::plus:
        case word::optional:
          if (offsetAt(words_, i) > 0) enterRepetition(i, w);
          else leaveRepetition(i, w);
          i += 2;
          break;
        case word::alternativeEnd:
          i += 2;
          break;
        default:
          i = itemEnd(words_, i);
          break;
      }
    }
    return slots_;
  }

 private:
  void give(std::size_t i) {
    layout_.base[i] = static_cast<std::uint16_t>(slots_);
    layout_.depth[i] = static_cast<std::uint16_t>(run_);
    slots_ += run_ + 1;
  }

  void enterRepetition(std::size_t i, std::uint16_t w) {
    const bool emptyOperand = layout_.depth[i] != 0;
    give(i);  // the entry lies outside its own operand
    outer_[loops_++] = static_cast<std::uint16_t>(run_);
    if (w != word::optional) run_ = emptyOperand ? run_ + 1 : 0;
  }

  void leaveRepetition(std::size_t i, std::uint16_t w) {
    if (w != word::optional) give(i);  // the loop end lies inside its own loop
    run_ = outer_[--loops_];
  }

  const std::uint16_t* words_;
  SlotLayout& layout_;
  std::uint16_t outer_[kMaxSlottedWords / 4 + 1];
  std::size_t loops_ = 0;
  unsigned run_ = 0;
  std::size_t slots_ = 0;
};

}  // namespace

std::size_t findRun(const std::uint16_t* words, const LiteralRun& run, const unsigned char* bytes, std::size_t from,
                    std::size_t to) {
  const std::uint16_t* letters = words + run.at;
  const std::size_t length = run.length, rare = run.rare;
  while (from <= to && to - from >= length) {
    const void* hit = std::memchr(bytes + from + rare, letters[rare], to - from - length + 1);
    if (hit == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes) - rare;
    std::size_t k = 0;
    while (k < length && bytes[at + k] == letters[k]) ++k;
    if (k == length) return at;
    from = at + 1;
  }
  return to;
}

bool holdsRuns(const std::uint16_t* words, const PatternFacts& facts, const unsigned char* bytes, std::size_t length,
               std::size_t* first) {
  std::size_t from = 0;
  *first = 0;
  for (std::size_t r = 0; r < facts.runCount; ++r) {
    std::size_t at = findRun(words, facts.runs[r], bytes, from, length);
    if (at == length) return false;
    if (r == 0) *first = at;
    from = at + facts.runs[r].length;
  }
  return true;
}

PatternFacts describePattern(const std::uint16_t* words, std::size_t wordCount) {
  PatternFacts facts;
  facts.anchored = words[0] == word::startAnchor;
  facts.first = facts.anchored ? 1 : 0;
  findRunsAndEnds(words, facts);
  findRunClasses(words, facts);
  if (!facts.anchored && !facts.literalOnly && words[0] == word::alternative) findWords(words, wordCount, facts);
  if (singleByteRarity(words[facts.first]) != 0) {  // most patterns: no need to follow the words
    facts.firstBytes.add(words[facts.first]);
    facts.onlyFirstByte = words[facts.first];
  } else {
    FirstBytes(words, facts).find(wordCount);
  }
  return facts;
}

bool layOutSlots(const std::uint16_t* words, std::size_t wordCount, SlotLayout& layout) {
  if (wordCount > kMaxSlottedWords) return false;
  const std::size_t first = words[0] == word::startAnchor ? 1 : 0;
  EmptyOperands(words, layout).note(first);
  layout.slotCount = SlotNumbering(words, layout).number(first);
  return layout.slotCount <= kMaxSlots;
}

}  // namespace match
