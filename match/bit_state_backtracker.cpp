// The bit-state backtracker. Choice points live on an explicit stack inside the
// call instead of the machine stack, so a deep backtrack can never overflow
// it. Positions are byte offsets into TextCodes; the state of an attempt is
// the word, the position and the fresh count (see SlotLayout), and a choice
// point keeps all three.
#include <algorithm>
#include <cstring>

#include "match/bracket.h"
#include "match/compile.h"
#include "match/limits.h"
#include "match/search.h"
#include "match/start_scan.h"

namespace match {
namespace {

constexpr std::uint16_t kNoFloor = 0xFFFF;

// A place to go on from when the path taken fails. A choice with a floor
// stands for a whole greedy run of one-character iterations: going back to it
// gives back one character, down to the floor.
struct Choice {
  std::uint16_t word;
  std::uint16_t position;
  std::uint16_t fresh;  // with a floor: the fresh count at the floor
  std::uint16_t floor;
};

// Whether the operand words (length words, up to its loop end) match exactly
// one character and set no choice: a literal, ".", an escaped code or a
// bracket expression.
inline bool isOneCharacter(const std::uint16_t* operand, int length) {
  std::uint16_t w = operand[0];
  if (isLiteralWord(w) || w == word::any) return length == 1;
  if (w == word::escaped) return length == 2;
  if (w == word::bracket) return length == 1 + static_cast<std::int16_t>(operand[1]);
  return false;
}

// The choices an ordinary search needs at most: one for each alternation,
// optional item and repetition it is inside of, one for each run it gives
// characters back from. A search that needs more, or that has spent the
// steps an ordinary one needs, goes on with kMaxChoices and its marks (see
// searchWithMarks): the machine stack of an ordinary search stays small.
constexpr std::size_t kFewChoices = kMaxChoices < 64 ? kMaxChoices : 64;

class BitStateBacktracker {
 public:
  // With room for that many choices, and no marks.
  BitStateBacktracker(const std::uint16_t* words, std::size_t wordCount, const PatternFacts& facts, TextCodes& text,
                      LazySlots& slots, bool handOver, Choice* choices, std::size_t room)
      : words_(words), facts_(facts), text_(text), codes_(text.codes()), slots_(slots), choices_(choices),
        choiceRoom_(room) {
    const std::size_t positions = text.end() + 1;
    std::uint32_t budget = kMaxSteps;
    if (handOver) {
      // The Pike VM takes a few steps per word at each position; a
      // backtracking search that has done twice that has met a pattern it
      // is slow on.
      std::size_t pikeVm = 2 * positions * (wordCount + 8);
      budget = static_cast<std::uint32_t>(std::clamp<std::size_t>(pikeVm, 4096, kMaxSteps));
      reserve_ = kMaxSteps - budget;
    }
    stepsLeft_ = budget;
    // An ordinary search spends a few steps per word and position it looks at.
    std::size_t ordinary = 4 * (wordCount + positions) + 256;
    rememberAt_ = budget > ordinary ? static_cast<std::uint32_t>(budget - ordinary) : 0;
  }

  // The search that ordinary outgrew, going on with its budget, with room
  // for more choices and with memo (kMemoBits bits) for its marks.
  BitStateBacktracker(const BitStateBacktracker& ordinary, Choice* choices, std::size_t room, std::uint64_t* memo)
      : BitStateBacktracker(ordinary) {
    choices_ = choices;
    choiceRoom_ = room;
    memo_ = memo;
    outgrown_ = false;
    pendingRun_ = {};
  }

  // Whether the search gave up because it needs more choices or its marks,
  // which it has no room for.
  bool outgrown() const { return outgrown_; }

  SearchResult run(std::size_t from) {
    StartScan starts(words_, facts_, text_);
    // Where every match begins with a run, the starts tried are where its
    // bytes stand: single-byte characters, which the attempt need not read.
    const std::size_t known = facts_.runAtStart ? facts_.runs[0].length : 0;
    for (std::size_t start = starts.next(from, known != 0); start != StartScan::kNone;) {
      if (known != 0) text_.takeSingleBytes(start, known);
      else if (text_.ready() < start) text_.skipTo(start);
      std::size_t end = 0;
      leadingRunEnd_ = start;
      MatchOutcome outcome = attempt(start, known, end);
      if (outcome == MatchOutcome::found) return {outcome, start, end};
      if (outcome == MatchOutcome::gaveUp) return {outcome, start, 0};
      // A pattern that begins with a run of one-character X (X* or X+) and
      // failed from here has tried what follows the run at every position
      // the run reached: a start within the run would run to the same end
      // and try some of those positions again, in the same state.
      start = leadingRunEnd_ < text_.end() ? starts.next(text_.after(leadingRunEnd_)) : StartScan::kNone;
    }
    return {MatchOutcome::notFound, 0, 0};
  }

 private:
  // Where an attempt stands: the word, the position, the fresh count (see
  // SlotLayout), the choices on the stack and the steps left. Kept in one
  // local of attempt and handed to each step, so it stays in registers.
  struct Cursor {
    std::size_t i;
    std::size_t p;
    unsigned fresh;
    std::size_t choiceCount;
    std::uint32_t stepsLeft;
  };
  // What a step leads to: on to the next word, back to the last choice, or
  // the end of the attempt.
  enum class Step { next, fail, found, notFound, gaveUp };

  MatchOutcome attempt(std::size_t start, std::size_t known, std::size_t& end);
  Step stepAt(Cursor& c);
  Step literal(Cursor& c, std::uint16_t w);
  Step alternative(Cursor& c);
  Step loopEnd(Cursor& c, std::uint16_t w);
  Step repetition(Cursor& c, std::uint16_t w);
  Step greedyRun(Cursor& c, std::uint16_t w, std::size_t after);
  Step backtrack(Cursor& c);

  // The word and position move on past a character (or an "$" at the end).
  static Step took(Cursor& c, std::size_t words, std::size_t p) {
    c.i += words;
    c.p = p;
    c.fresh = 0;
    return Step::next;
  }

  // Whether a character stands at the boundary p, converted.
  bool atCharacter(std::size_t p) {
    if (p == text_.end()) return false;
    while (p >= text_.ready()) text_.more();
    return true;
  }

  // The last boundary from p down to floor (converted, all of them) whose
  // character is the single byte b, or floor: eight bytes at a time where
  // none of them is b.
  std::size_t lastSingleByte(std::size_t p, std::size_t floor, unsigned char b) const {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighBits = 0x8080808080808080ull;
    const unsigned char* bytes = text_.bytes();
    while (p > floor) {
      if (p - floor >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes + p - 7, 8);
        const std::uint64_t differ = eight ^ (kOnes * b);  // a byte of 0 where b stands
        if (((differ - kOnes) & ~differ & kHighBits) == 0) {
          p -= 8;
          continue;
        }
      }
      if (bytes[p] == b && codes_[p] != kSecondByte) return p;
      --p;
    }
    return floor;
  }

  // The boundary before the converted boundary q.
  std::size_t previousBoundary(std::size_t q) const { return codes_[q - 1] != kSecondByte ? q - 1 : q - 2; }

  // Takes count steps from the budget (with more from refill when it runs
  // out); false when they are not there.
  bool spend(Cursor& c, std::size_t count) {
    if (count > c.stepsLeft && !(refill(c.stepsLeft) && count <= c.stepsLeft)) return false;
    c.stepsLeft -= static_cast<std::uint32_t>(count);
    return true;
  }

  bool push(Cursor& c, std::size_t word, std::size_t position, unsigned fresh, std::uint16_t floor = kNoFloor) {
    if (c.choiceCount == choiceRoom_) {
      outgrown_ = memo_ == nullptr;
      return false;
    }
    choices_[c.choiceCount++] = {static_cast<std::uint16_t>(word), static_cast<std::uint16_t>(position),
                                 static_cast<std::uint16_t>(fresh), floor};
    return true;
  }

  // fail when the state of the choice word at c was tried before, next
  // when not (marking it tried), gaveUp when the search needs its marks and
  // has no room for them.
  Step seen(const Cursor& c, std::size_t word) {
    if (!remembering_) {
      if (triedRemembering_ || c.stepsLeft > rememberAt_) return Step::next;
      if (memo_ == nullptr) {
        outgrown_ = true;
        return Step::gaveUp;
      }
      startRemembering();
      if (!remembering_) return Step::next;
    }
    std::size_t bit = layout_->slot(word, c.fresh) * positions_ + c.p;
    std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    if (memo_[bit >> 6] & mask) return Step::fail;
    memo_[bit >> 6] |= mask;
    return Step::next;
  }

  // Marks are kept once the search has spent more steps than an ordinary
  // one, for the patterns whose slots, times the positions, fit the bit set.
  void startRemembering() {
    triedRemembering_ = true;
    layout_ = slots_.get();
    if (layout_ == nullptr) return;
    positions_ = text_.end() + 1;
    std::size_t bits = layout_->slotCount * positions_;
    if (bits > kMemoBits) return;
    std::fill(memo_, memo_ + (bits + 63) / 64, 0);
    remembering_ = true;
  }

  // More steps once the budget is spent: none when the Pike VM
  // takes the pattern over, else the rest up to kMaxSteps.
  bool refill(std::uint32_t& stepsLeft) {
    if (reserve_ == 0 || slots_.get() != nullptr) return false;
    stepsLeft = reserve_;
    reserve_ = 0;
    return true;
  }

  // Whether the one-character operand passes the code.
  static bool passes(const std::uint16_t* operand, std::uint16_t code) {
    const std::uint16_t w = operand[0];
    if (w == word::any) return true;
    if (w == word::bracket) return bracketHolds(operand + 2, code);
    return code == (w == word::escaped ? operand[1] : w);
  }

  // The end of the longest run of characters from p that the one-character
  // operand passes.
  std::size_t takeRun(const std::uint16_t* operand, std::size_t p) {
    const std::uint16_t w = operand[0];
    const std::uint16_t* const codes = codes_;
    for (;;) {
      const std::size_t ready = text_.ready();
      if (w == word::any) {
        p = ready;
      } else if (w == word::bracket) {
        const std::uint16_t* members = operand + 2;
        if (members[0] == word::caret && members[1] < 0x80 && isLiteralWord(members[1]) &&
            members[2] == word::end) {
          // [^c] with c below 0x80, as [^"]: ASCII read straight from the
          // bytes, any other character by its code.
          const auto c = static_cast<unsigned char>(members[1]);
          for (;;) {
            p = text_.takeAsciiUntil(p, c);
            if (p == text_.end() || text_.bytes()[p] == c) return p;
            // A character that begins with a byte of 0x80 or more is never
            // c: over all such characters that follow at once.
            do {
              while (p >= text_.ready()) text_.more();
              p += codeBytes(codes[p]);
            } while (p != text_.end() && text_.bytes()[p] >= 0x80);
          }
        }
        if (members[0] == word::caret && isLiteralWord(members[1]) && members[2] == word::end) {
          // [^c]: single-byte characters one after another, without waiting
          // for each code to know where the next one begins.
          for (const std::uint16_t c = members[1]; p < ready && codes[p] != c; p += 2) {
            while (p < ready && codes[p] < 0x100 && codes[p] != c) ++p;
            if (p == ready || codes[p] == c) break;
          }
        } else if (const ClassTable* table = facts_.classAt(static_cast<std::size_t>(operand - words_))) {
          while (p < ready && table->holds(codes[p])) p += codeBytes(codes[p]);
        } else {
          while (p < ready && bracketHolds(members, codes[p])) p += codeBytes(codes[p]);
        }
      } else {
        const std::uint16_t code = w == word::escaped ? operand[1] : w;
        while (p < ready && codes[p] == code) p += codeBytes(code);
      }
      if (p < ready || !text_.more()) return p;
    }
  }

  const std::uint16_t* words_;
  const PatternFacts& facts_;
  TextCodes& text_;
  const std::uint16_t* codes_;
  LazySlots& slots_;
  std::uint32_t stepsLeft_;
  std::uint32_t reserve_ = 0;
  std::uint32_t rememberAt_;
  bool triedRemembering_ = false;
  bool remembering_ = false;
  const SlotLayout* layout_ = nullptr;
  std::size_t positions_ = 0;
  std::size_t leadingRunEnd_ = 0;  // where the run an attempt began with ended, else its start
  // What follows a greedy run (the word after it): the places from low to
  // high where it has failed with a fresh count of 0 (none while word is 0),
  // and the run whose choice, when used up, tells that (at choice).
  struct RunPlaces {
    std::size_t word = 0;
    std::size_t low = 0;
    std::size_t high = 0;
  };
  struct PendingRun {
    std::size_t word = 0;
    std::size_t high = 0;
    std::size_t choice = 0;
  };
  RunPlaces spentRun_;
  PendingRun pendingRun_;
  Choice* choices_;
  std::size_t choiceRoom_;
  std::uint64_t* memo_ = nullptr;
  bool outgrown_ = false;
};

// An attempt from start whose first known characters are known to match the
// first known words: one word after the other, each step below taking the
// cursor on, or failing back to the last choice.
MatchOutcome BitStateBacktracker::attempt(std::size_t start, std::size_t known, std::size_t& end) {
  Cursor c{facts_.first + known, start + known, 0, 0, stepsLeft_};
  Step step;
  do {
    step = spend(c, 1) ? stepAt(c) : Step::gaveUp;
    if (step == Step::fail) step = backtrack(c);
  } while (step == Step::next);
  stepsLeft_ = c.stepsLeft;
  if (step == Step::found) {
    end = c.p;
    return MatchOutcome::found;
  }
  return step == Step::gaveUp ? MatchOutcome::gaveUp : MatchOutcome::notFound;
}

// The steps below are inlined into attempt whatever their size, so that its
// cursor stays in registers.
[[gnu::always_inline]] inline BitStateBacktracker::Step BitStateBacktracker::stepAt(Cursor& c) {
  const std::uint16_t w = words_[c.i];
  if (isLiteralWord(w)) return literal(c, w);
  switch (w) {
    case word::end:
      return Step::found;
    case word::escaped:
      if (!atCharacter(c.p) || codes_[c.p] != words_[c.i + 1]) return Step::fail;
      return took(c, 2, c.p + codeBytes(codes_[c.p]));
    case word::any:
      if (!atCharacter(c.p)) return Step::fail;
      return took(c, 1, c.p + codeBytes(codes_[c.p]));
    case word::dollar:
      if (words_[c.i + 1] == word::end) {
        if (c.p != text_.end()) return Step::fail;
        ++c.i;
        return Step::next;
      }
      if (!atCharacter(c.p) || codes_[c.p] != 0x0024) return Step::fail;
      return took(c, 1, c.p + 1);
    case word::bracket:
      if (!atCharacter(c.p) || !bracketHolds(words_ + c.i + 2, codes_[c.p])) return Step::fail;
      return took(c, offsetTarget(words_, c.i) - c.i, c.p + codeBytes(codes_[c.p]));
    case word::alternative:
      return alternative(c);
    case word::alternativeEnd:
      c.i = offsetTarget(words_, c.i);
      return Step::next;
    case word::star:
    case word::plus:
    case word::optional:
      if (offsetAt(words_, c.i) < 0) return loopEnd(c, w);
      return repetition(c, w);
    default:
      return Step::fail;  // no other operator word stands in a compiled sequence
  }
}

[[gnu::always_inline]] inline BitStateBacktracker::Step BitStateBacktracker::literal(Cursor& c, std::uint16_t w) {
  for (;;) {
    // The code after the converted ones is 0, which no literal word equals.
    if (codes_[c.p] == w) return took(c, 1, c.p + codeBytes(w));
    if (c.p != text_.ready()) return Step::fail;
    // Not converted yet. A character of one byte other than a lead byte is
    // that byte, and a double-byte code is never below 0x100: such a literal
    // is decided by the byte, without converting what follows.
    if (w < 0x100 && !platform::is_sjis_lead(static_cast<unsigned char>(w))) {
      if (c.p == text_.end() || text_.bytes()[c.p] != w) return Step::fail;
      text_.takeSingleBytes(c.p, 1);
      return took(c, 1, c.p + 1);
    }
    if (!text_.more()) return Step::fail;
  }
}

[[gnu::always_inline]] inline BitStateBacktracker::Step BitStateBacktracker::alternative(Cursor& c) {
  // A left side that begins with a character the text does not hold here
  // fails at once: straight on to the right side.
  const std::size_t right = offsetTarget(words_, c.i);
  const std::uint16_t left = words_[c.i + 2];
  if (isLiteralWord(left) && (!atCharacter(c.p) || codes_[c.p] != left)) {
    c.i = right;
    return Step::next;
  }
  if (const Step marked = seen(c, c.i); marked != Step::next) return marked;
  if (!push(c, right, c.p, c.fresh)) return Step::gaveUp;
  c.i += 2;
  return Step::next;
}

[[gnu::always_inline]] inline BitStateBacktracker::Step BitStateBacktracker::loopEnd(Cursor& c, std::uint16_t w) {
  if (w == word::optional) {
    c.i += 2;
    return Step::next;
  }
  // An iteration that took nothing leaves the loop; otherwise try a further
  // one, and leaving it after that.
  if (const Step marked = seen(c, c.i); marked != Step::next) return marked;
  if (c.fresh != 0) {
    --c.fresh;
    c.i += 2;
    return Step::next;
  }
  if (!push(c, c.i + 2, c.p, 0)) return Step::gaveUp;
  c.i = offsetTarget(words_, c.i);
  c.fresh = 1;
  return Step::next;
}

[[gnu::always_inline]] inline BitStateBacktracker::Step BitStateBacktracker::repetition(Cursor& c, std::uint16_t w) {
  const std::size_t after = offsetTarget(words_, c.i);
  const std::uint16_t* operand = words_ + c.i + 2;
  if (const Step marked = seen(c, c.i); marked != Step::next) return marked;
  if (w != word::optional && isOneCharacter(operand, offsetAt(words_, c.i) - 3)) return greedyRun(c, w, after);
  if (w == word::optional && isLiteralWord(operand[0]) && (!atCharacter(c.p) || codes_[c.p] != operand[0])) {
    c.i = after;
    return Step::next;
  }
  if (w != word::plus && !push(c, after, c.p, c.fresh)) return Step::gaveUp;
  if (w != word::optional) ++c.fresh;
  c.i += 2;
  return Step::next;
}

// X* or X+ where X matches exactly one character: takes every character X
// passes at once, and leaves one choice that gives them back one at a time,
// which is what iterating, and backtracking the iterations, does.
[[gnu::always_inline]] inline BitStateBacktracker::Step BitStateBacktracker::greedyRun(Cursor& c, std::uint16_t w,
                                                                                     std::size_t after) {
  const std::uint16_t* operand = words_ + c.i + 2;
  const unsigned freshAtFloor = w == word::star ? c.fresh : 0;
  // A run from within the places where what follows it has failed ends
  // where the run that tried them ended, and tries none but those again.
  if (freshAtFloor == 0 && spentRun_.word == after && spentRun_.low <= c.p && c.p <= spentRun_.high)
    return Step::fail;
  const std::size_t q = takeRun(operand, c.p);
  if (c.i == facts_.first) leadingRunEnd_ = q;
  if (!spend(c, q - c.p)) return Step::gaveUp;  // a step for each character taken
  std::size_t floor = c.p;
  if (w == word::plus) {
    if (q == c.p) return Step::fail;
    floor = c.p + codeBytes(codes_[c.p]);
  }
  // A literal that X does not pass cannot stand where X passed: what
  // follows the run can only go on from its end.
  const std::uint16_t next = words_[after];
  if (isLiteralWord(next) && !passes(operand, next)) floor = q;
  if (q > floor) {
    if (!push(c, after, q, freshAtFloor, static_cast<std::uint16_t>(floor))) return Step::gaveUp;
    pendingRun_ = {after, q, c.choiceCount - 1};
  }
  if (q != c.p) c.fresh = 0;
  c.i = after;
  c.p = q;
  return Step::next;
}

// Back to the last choice: next when there was one, notFound when none is
// left.
[[gnu::always_inline]] inline BitStateBacktracker::Step BitStateBacktracker::backtrack(Cursor& c) {
  if (c.choiceCount == 0) return Step::notFound;
  Choice& back = choices_[c.choiceCount - 1];
  c.i = back.word;
  if (back.floor == kNoFloor) {
    c.p = back.position;
    c.fresh = back.fresh;
    --c.choiceCount;
    return Step::next;
  }
  // One character fewer for the run; when what follows it is a literal,
  // straight on to the next position where that character stands, as every
  // position in between would fail on it at once.
  const std::uint16_t next = words_[c.i];
  std::size_t p = previousBoundary(back.position);
  if (next < 0x100 && isLiteralWord(next) && !platform::is_sjis_lead(static_cast<unsigned char>(next))) {
    const std::size_t from = p;
    p = lastSingleByte(p, back.floor, static_cast<unsigned char>(next));
    if (!spend(c, from - p)) return Step::gaveUp;
  } else if (isLiteralWord(next)) {
    while (p > back.floor && codes_[p] != next) {
      p = previousBoundary(p);
      if (!spend(c, 1)) return Step::gaveUp;
    }
  }
  back.position = static_cast<std::uint16_t>(p);
  c.p = p;
  c.fresh = p == back.floor ? back.fresh : 0;
  if (p == back.floor) {
    // Every place the run could give back to above its floor has failed
    // (the floor is tried now): remembered for the runs of later attempts
    // that begin above it.
    --c.choiceCount;
    if (pendingRun_.choice == c.choiceCount && pendingRun_.word == back.word) {
      spentRun_ = {back.word, p + 1, pendingRun_.high};
      pendingRun_.word = 0;
    }
  }
  return Step::next;
}

// The search an ordinary one outgrew, from the start it gave up at: its
// choices and marks take some tens of kilobytes of the machine stack, which
// only such a search sets up.
[[gnu::noinline]] SearchResult searchWithMarks(const BitStateBacktracker& ordinary, std::size_t from) {
  Choice choices[kMaxChoices];
  std::uint64_t memo[kMemoBits / 64];
  BitStateBacktracker search(ordinary, choices, kMaxChoices, memo);
  return search.run(from);
}

}  // namespace

SearchResult bitStateSearch(const std::uint16_t* words, std::size_t wordCount, const PatternFacts& facts,
                            TextCodes& text, LazySlots& slots, std::size_t from, bool handOver) {
  Choice choices[kFewChoices];
  BitStateBacktracker search(words, wordCount, facts, text, slots, handOver, choices, kFewChoices);
  const SearchResult result = search.run(from);
  if (result.outcome != MatchOutcome::gaveUp || !search.outgrown()) return result;
  return searchWithMarks(search, result.start);
}

}  // namespace match
