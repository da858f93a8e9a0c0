// The remembering search. Choice points live on an explicit stack inside the
// call instead of the machine stack, so a deep backtrack can never overflow
// it. Positions are byte offsets into TextCodes; the state of an attempt is
// the word, the position and the fresh count (see SlotLayout), and a choice
// point keeps all three.
#include <algorithm>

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

class Remembering {
 public:
  Remembering(const std::uint16_t* words, std::size_t wordCount, const PatternFacts& facts, TextCodes& text,
              LazySlots& slots, bool handOver)
      : words_(words), facts_(facts), text_(text), codes_(text.codes()), slots_(slots) {
    const std::size_t positions = text.end() + 1;
    std::uint32_t budget = kMaxSteps;
    if (handOver) {
      // The lockstep search takes a few steps per word at each position; a
      // backtracking search that has done twice that has met a pattern it
      // is slow on.
      std::size_t lockstep = 2 * positions * (wordCount + 8);
      budget = static_cast<std::uint32_t>(std::clamp<std::size_t>(lockstep, 4096, kMaxSteps));
      reserve_ = kMaxSteps - budget;
    }
    stepsLeft_ = budget;
    // An ordinary search spends a few steps per word and position it looks at.
    std::size_t ordinary = 4 * (wordCount + positions) + 256;
    rememberAt_ = budget > ordinary ? static_cast<std::uint32_t>(budget - ordinary) : 0;
  }

  SearchResult run(std::size_t from) {
    StartScan starts(words_, facts_, text_);
    // Where every match begins with a run, the starts tried are where its
    // bytes stand: single-byte characters, which the attempt need not read.
    const std::size_t known = facts_.runAtStart ? facts_.runs[0].length : 0;
    for (std::size_t start = starts.next(from, known != 0); start != StartScan::kNone;) {
      if (known != 0) text_.takeSingleBytes(start, known);
      else if (text_.ready() < start) text_.skipTo(start);
      std::size_t end = 0;
      MatchOutcome outcome = attempt(start, known, end);
      if (outcome == MatchOutcome::found) return {outcome, start, end};
      if (outcome == MatchOutcome::gaveUp) return {outcome, start, 0};
      start = start < text_.end() ? starts.next(text_.after(start)) : StartScan::kNone;
    }
    return {MatchOutcome::notFound, 0, 0};
  }

 private:
  MatchOutcome attempt(std::size_t start, std::size_t known, std::size_t& end);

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

  // More steps once the budget is spent: none when the lockstep search
  // takes the pattern over, else the rest up to kMaxSteps.
  bool refill(std::uint32_t& stepsLeft) {
    if (reserve_ == 0 || slots_.get() != nullptr) return false;
    stepsLeft = reserve_;
    reserve_ = 0;
    return true;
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
            while (p >= text_.ready()) text_.more();
            p += codeBytes(codes[p]);
          }
        }
        if (members[0] == word::caret && isLiteralWord(members[1]) && members[2] == word::end) {
          // [^c]: single-byte characters one after another, without waiting
          // for each code to know where the next one begins.
          for (const std::uint16_t c = members[1]; p < ready && codes[p] != c; p += 2) {
            while (p < ready && codes[p] < 0x100 && codes[p] != c) ++p;
            if (p == ready || codes[p] == c) break;
          }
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
  std::uint64_t memo_[kMemoBits / 64];
  Choice choices_[kMaxChoices];
};

// An attempt from start whose first known characters are known to match the
// first known words.
MatchOutcome Remembering::attempt(std::size_t start, std::size_t known, std::size_t& end) {
  // The hot state lives in locals; the step budget goes back on every return.
  const std::uint16_t* const words = words_;
  const std::uint16_t* const codes = codes_;
  const std::size_t textEnd = text_.end();
  std::size_t i = facts_.first + known;
  std::size_t p = start + known;
  unsigned fresh = 0;
  std::size_t choiceCount = 0;
  std::uint32_t stepsLeft = stepsLeft_;
  MatchOutcome outcome;

  auto convert = [&](std::size_t q) {  // q before the end
    while (q >= text_.ready()) text_.more();
  };
  auto push = [&](std::size_t word, std::size_t position, unsigned freshThere, std::uint16_t floor = kNoFloor) {
    if (choiceCount == kMaxChoices) return false;
    choices_[choiceCount++] = {static_cast<std::uint16_t>(word), static_cast<std::uint16_t>(position),
                               static_cast<std::uint16_t>(freshThere), floor};
    return true;
  };
  // Whether the state was tried before; marks it tried.
  auto seen = [&](std::size_t word) {
    if (!remembering_) {
      if (triedRemembering_ || stepsLeft > rememberAt_) return false;
      startRemembering();
      if (!remembering_) return false;
    }
    std::size_t bit = layout_->slot(word, fresh) * positions_ + p;
    std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    if (memo_[bit >> 6] & mask) return true;
    memo_[bit >> 6] |= mask;
    return false;
  };

  for (;;) {
    if (stepsLeft == 0 && !refill(stepsLeft)) {
      outcome = MatchOutcome::gaveUp;
      break;
    }
    --stepsLeft;
    std::uint16_t w = words[i];
    if (isLiteralWord(w)) {
      // The code after the converted ones is 0, which no literal word equals.
      if (codes[p] == w) {
        ++i;
        p += codeBytes(w);
        fresh = 0;
        continue;
      }
      if (p == text_.ready()) {
        // Not converted yet. A character of one byte other than a lead byte
        // is that byte, and a double-byte code is never below 0x100: such a
        // literal is decided by the byte, without converting what follows.
        if (w < 0x100 && !platform::is_sjis_lead(static_cast<unsigned char>(w))) {
          if (p == textEnd || text_.bytes()[p] != w) goto fail;
          text_.takeSingleBytes(p, 1);
          ++i;
          ++p;
          fresh = 0;
          continue;
        }
        if (text_.more()) continue;
      }
      goto fail;
    }
    switch (w) {
      case word::end:
        end = p;
        outcome = MatchOutcome::found;
        stepsLeft_ = stepsLeft;
        return outcome;
      case word::escaped:
        if (p == textEnd) goto fail;
        convert(p);
        if (codes[p] != words[i + 1]) goto fail;
        i += 2;
        p += codeBytes(codes[p]);
        fresh = 0;
        continue;
      case word::any:
        if (p == textEnd) goto fail;
        convert(p);
        ++i;
        p += codeBytes(codes[p]);
        fresh = 0;
        continue;
      case word::dollar:
        if (words[i + 1] == word::end) {
          if (p != textEnd) goto fail;
        } else {
          if (p == textEnd) goto fail;
          convert(p);
          if (codes[p] != 0x0024) goto fail;
          ++p;
          fresh = 0;
        }
        ++i;
        continue;
      case word::bracket:
        if (p == textEnd) goto fail;
        convert(p);
        if (!bracketHolds(words + i + 2, codes[p])) goto fail;
        i = offsetTarget(words, i);
        p += codeBytes(codes[p]);
        fresh = 0;
        continue;
      case word::alternative: {
        // A left side that begins with a character the text does not hold
        // here fails at once: straight on to the right side.
        const std::size_t right = offsetTarget(words, i);
        const std::uint16_t left = words[i + 2];
        if (isLiteralWord(left)) {
          if (p != textEnd) convert(p);
          if (p == textEnd || codes[p] != left) {
            i = right;
            continue;
          }
        }
        if (seen(i)) goto fail;
        if (!push(right, p, fresh)) goto gaveUp;
        i += 2;
        continue;
      }
      case word::alternativeEnd:
        i = offsetTarget(words, i);
        continue;
      case word::star:
      case word::plus:
      case word::optional: {
        const std::int16_t offset = offsetAt(words, i);
        if (offset < 0) {
          if (w == word::optional) {
            i += 2;
            continue;
          }
          // Loop end: an iteration that took nothing leaves the loop;
          // otherwise try a further one, and leaving it after that.
          if (seen(i)) goto fail;
          if (fresh != 0) {
            --fresh;
            i += 2;
            continue;
          }
          if (!push(i + 2, p, 0)) goto gaveUp;
          i = offsetTarget(words, i);
          fresh = 1;
          continue;
        }
        const std::size_t after = offsetTarget(words, i);
        const std::uint16_t* operand = words + i + 2;
        if (seen(i)) goto fail;
        if (w != word::optional && isOneCharacter(operand, offset - 3)) {
          // X* or X+ where X matches exactly one character: take every
          // character X passes at once, then give them back one at a time,
          // which is what iterating, and backtracking the iterations, does.
          const std::size_t q = takeRun(operand, p);
          const auto taken = static_cast<std::uint32_t>(q - p);
          if (taken >= stepsLeft && !(refill(stepsLeft) && taken < stepsLeft)) goto gaveUp;
          stepsLeft -= taken;
          std::size_t floor = p;
          if (w == word::plus) {
            if (q == p) goto fail;
            floor = p + codeBytes(codes[p]);
          }
          if (q > floor && !push(after, q, w == word::star ? fresh : 0, static_cast<std::uint16_t>(floor)))
            goto gaveUp;
          if (q != p) fresh = 0;
          i = after;
          p = q;
          continue;
        }
        if (w == word::optional && isLiteralWord(operand[0])) {
          if (p != textEnd) convert(p);
          if (p == textEnd || codes[p] != operand[0]) {
            i = after;
            continue;
          }
        }
        if (w != word::plus && !push(after, p, fresh)) goto gaveUp;
        if (w != word::optional) ++fresh;
        i += 2;
        continue;
      }
      default:
        goto fail;  // no other operator word stands in a compiled sequence
    }
  fail:
    if (choiceCount == 0) {
      outcome = MatchOutcome::notFound;
      break;
    }
    {
      Choice& back = choices_[choiceCount - 1];
      i = back.word;
      if (back.floor == kNoFloor) {
        p = back.position;
        fresh = back.fresh;
        --choiceCount;
      } else {
        // One character fewer for the run; when what follows it is a literal,
        // straight on to the next position where that character stands, as
        // every position in between would fail on it at once.
        auto previous = [&](std::size_t q) {
          if (codes[q - 1] != kSecondByte) return q - 1;
          return q - 2;
        };
        const std::uint16_t next = words[i];
        p = previous(back.position);
        if (isLiteralWord(next)) {
          while (p > back.floor && codes[p] != next) {
            p = previous(p);
            if (stepsLeft == 0 && !refill(stepsLeft)) goto gaveUp;
            --stepsLeft;
          }
        }
        back.position = static_cast<std::uint16_t>(p);
        fresh = p == back.floor ? back.fresh : 0;
        if (p == back.floor) --choiceCount;
      }
    }
    continue;
  gaveUp:
    outcome = MatchOutcome::gaveUp;
    break;
  }
  stepsLeft_ = stepsLeft;
  return outcome;
}

}  // namespace

SearchResult rememberingSearch(const std::uint16_t* words, std::size_t wordCount, const PatternFacts& facts,
                               TextCodes& text, LazySlots& slots, std::size_t from, bool handOver) {
  Remembering search(words, wordCount, facts, text, slots, handOver);
  return search.run(from);
}

}  // namespace match
