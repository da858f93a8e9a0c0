// Choice points live on an explicit stack inside the call instead of the
// machine stack, so a deep backtrack can never overflow it; each one records
// where to go on and how much of the trail of iteration starts to undo.
#include "match/search.h"

#include <cstring>
#include <utility>

#include "match/compile.h"
#include "match/limits.h"

namespace match {
namespace {

constexpr std::uint16_t kNoFloor = 0xFFFF;

// A place to go on from when the path taken fails. A choice with a floor
// stands for a whole greedy run of one-character iterations: going back to it
// gives back one character, down to the floor.
struct Choice {
  std::uint16_t word;
  std::uint16_t position;
  std::uint16_t trailHeight;
  std::uint16_t floor;
};

struct TrailEntry {
  std::uint16_t construct;
  std::uint16_t oldStart;
};

// Whether the code passes the members (ended by 0x0000) of a bracket
// expression.
inline bool holds(const std::uint16_t* members, std::uint16_t code) {
  bool negated = *members == word::caret;
  if (negated) ++members;
  for (std::uint16_t w; (w = *members) != word::end;) {
    if (w == word::range) {
      std::uint16_t low = members[1], high = members[2];
      if (low > high) std::swap(low, high);
      if (code >= low && code <= high) return !negated;
      members += 3;
    } else if (w == word::escaped) {
      if (code == members[1]) return !negated;
      members += 2;
    } else {
      if (code == w) return !negated;
      ++members;
    }
  }
  return negated;
}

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

class Interpreter {
 public:
  Interpreter(const std::uint16_t* words, std::size_t wordCount, TextCodes& text, bool shortcuts)
      : words_(words), text_(text), codes_(text.codes()), shortcuts_(shortcuts) {
    // Each construct's iteration start is set before it is read on every path;
    // clearing keeps the trail from copying indeterminate values.
    std::memset(iterationStart_, 0, wordCount * sizeof iterationStart_[0]);
  }

  SearchOutcome attempt(std::uint16_t word, std::uint16_t position, std::uint16_t& end);

 private:
  // True when the text has a character at position p (converting it if need be).
  bool hasChar(std::size_t p) {
    while (p >= text_.ready())
      if (!text_.more()) return false;
    return true;
  }

  // The end of the longest run of characters from p that the one-character
  // operand passes.
  std::size_t takeRun(const std::uint16_t* operand, std::size_t p) {
    std::uint16_t w = operand[0];
    for (;;) {
      const std::size_t ready = text_.ready();
      if (w == word::any) {
        p = ready;
      } else if (w == word::bracket) {
        const std::uint16_t* members = operand + 2;
        if (members[0] == word::caret && isLiteralWord(members[1]) && members[2] == word::end) {
          while (p < ready && codes_[p] != members[1]) ++p;  // [^c], as in [^"]*
        } else {
          while (p < ready && holds(members, codes_[p])) ++p;
        }
      } else {
        std::uint16_t code = w == word::escaped ? operand[1] : w;
        while (p < ready && codes_[p] == code) ++p;
      }
      if (p < ready || !text_.more()) return p;
    }
  }

  const std::uint16_t* words_;
  TextCodes& text_;
  const std::uint16_t* codes_;
  bool shortcuts_;
  std::uint32_t stepsLeft_ = kMaxSteps;
  std::uint16_t iterationStart_[kMaxPatternWords];
  Choice choices_[kMaxChoices];
  TrailEntry trail_[kMaxTrail];
};

SearchOutcome Interpreter::attempt(std::uint16_t i, std::uint16_t p, std::uint16_t& end) {
  // The hot state lives in locals; the step budget goes back on every return.
  const std::uint16_t* const words = words_;
  const std::uint16_t* const codes = codes_;
  std::uint32_t stepsLeft = stepsLeft_;
  std::size_t choiceCount = 0;
  std::size_t trailCount = 0;
  auto push = [&](std::size_t word, std::uint16_t position) {
    if (choiceCount == kMaxChoices) return false;
    choices_[choiceCount++] = {static_cast<std::uint16_t>(word), position,
                               static_cast<std::uint16_t>(trailCount), kNoFloor};
    return true;
  };
  auto setStart = [&](std::size_t construct, std::uint16_t position) {
    if (choiceCount != 0) {  // with no choice point left nothing will be undone
      if (trailCount == kMaxTrail) return false;
      trail_[trailCount++] = {static_cast<std::uint16_t>(construct), iterationStart_[construct]};
    }
    iterationStart_[construct] = position;
    return true;
  };
  auto offsetAt = [&](std::size_t k) { return static_cast<std::int16_t>(words[k + 1]); };
  SearchOutcome outcome;

  for (;;) {
    if (stepsLeft == 0) {
      outcome = SearchOutcome::gaveUp;
      break;
    }
    --stepsLeft;
    std::uint16_t w = words[i];
    if (isLiteralWord(w)) {
      // The code after the converted ones is 0, which no literal word equals.
      if (codes[p] == w) {
        ++i;
        ++p;
        continue;
      }
      if (p == text_.ready() && text_.more()) continue;
      goto fail;
    }
    switch (w) {
      case word::end:
        end = p;
        outcome = SearchOutcome::found;
        stepsLeft_ = stepsLeft;
        return outcome;
      case word::escaped:
        if (!hasChar(p) || codes[p] != words[i + 1]) goto fail;
        i += 2;
        ++p;
        continue;
      case word::any:
        if (!hasChar(p)) goto fail;
        ++i;
        ++p;
        continue;
      case word::dollar:
        if (words[i + 1] == word::end) {
          if (hasChar(p)) goto fail;
        } else if (!hasChar(p) || codes[p] != 0x0024) {
          goto fail;
        } else {
          ++p;
        }
        ++i;
        continue;
      case word::bracket:
        if (!hasChar(p) || !holds(words + i + 2, codes[p])) goto fail;
        i = static_cast<std::uint16_t>(i + 1 + offsetAt(i));
        ++p;
        continue;
      case word::alternative:
        if (!push(i + 1 + offsetAt(i), p)) goto gaveUp;
        i += 2;
        continue;
      case word::alternativeEnd:
        i = static_cast<std::uint16_t>(i + 1 + offsetAt(i));
        continue;
      case word::star:
      case word::plus:
      case word::optional: {
        std::int16_t offset = offsetAt(i);
        if (offset > 0 && w != word::optional && shortcuts_ && isOneCharacter(words + i + 2, offset - 3)) {
          // X* or X+ where X matches exactly one character: take every
          // character X passes at once, then give them back one at a time,
          // which is what iterating, and backtracking the iterations, does.
          std::uint16_t floor = w == word::plus ? static_cast<std::uint16_t>(p + 1) : p;
          std::size_t q = takeRun(words + i + 2, p);
          auto taken = static_cast<std::uint32_t>(q - p);
          if (taken >= stepsLeft) goto gaveUp;
          stepsLeft -= taken;
          if (q < floor) goto fail;
          if (q > floor) {
            if (!push(i + 1 + offset, static_cast<std::uint16_t>(q))) goto gaveUp;
            choices_[choiceCount - 1].floor = floor;
          }
          i = static_cast<std::uint16_t>(i + 1 + offset);
          p = static_cast<std::uint16_t>(q);
          continue;
        }
        if (offset > 0) {  // entry of the construct
          if (w != word::optional && !setStart(i, p)) goto gaveUp;
          if (w != word::plus && !push(i + 1 + offset, p)) goto gaveUp;
          i += 2;
          continue;
        }
        if (w == word::optional) {
          i += 2;
          continue;
        }
        // Loop end: an iteration that consumed nothing leaves the loop.
        std::size_t construct = i + offset - 1;
        if (p == iterationStart_[construct]) {
          i += 2;
          continue;
        }
        if (!push(i + 2, p) || !setStart(construct, p)) goto gaveUp;
        i = static_cast<std::uint16_t>(i + 1 + offset);
        continue;
      }
      default:
        goto fail;  // no other operator word stands in a compiled sequence
    }
  fail:
    if (choiceCount == 0) {
      outcome = SearchOutcome::notFound;
      break;
    }
    {
      Choice& back = choices_[choiceCount - 1];
      while (trailCount > back.trailHeight) {
        const TrailEntry& undo = trail_[--trailCount];
        iterationStart_[undo.construct] = undo.oldStart;
      }
      i = back.word;
      if (back.floor == kNoFloor) {
        p = back.position;
        --choiceCount;
      } else {
        // One character fewer for the run; when what follows it is a literal,
        // straight on to the next position where that character stands, as
        // every position in between would fail on it at once.
        std::uint16_t next = words[i];
        p = back.position - 1;
        if (isLiteralWord(next))
          while (p > back.floor && codes[p] != next) --p;
        back.position = p;
        if (p == back.floor) --choiceCount;
      }
    }
    continue;
  gaveUp:
    outcome = SearchOutcome::gaveUp;
    break;
  }
  stepsLeft_ = stepsLeft;
  return outcome;
}

}  // namespace

bool bracketHolds(const std::uint16_t* members, std::uint16_t code) { return holds(members, code); }

std::uint16_t leadingLiteral(const std::uint16_t* words) {
  if (*words == word::startAnchor) ++words;
  if (*words == word::plus) words += 2;  // one or more: the operand comes first
  return isLiteralWord(*words) ? *words : 0;
}

SearchResult searchCodes(const std::uint16_t* words, std::size_t wordCount, TextCodes& text,
                         bool shortcuts) {
  Interpreter interpreter(words, wordCount, text, shortcuts);
  const std::uint16_t* codes = text.codes();
  std::uint16_t end = 0;
  if (words[0] == word::startAnchor) {
    SearchOutcome outcome = interpreter.attempt(1, 0, end);
    return {outcome, 0, outcome == SearchOutcome::found ? end : std::uint16_t{0}};
  }
  std::uint16_t first = shortcuts ? leadingLiteral(words) : 0;
  for (std::size_t start = 0;; ++start) {
    if (first != 0) {  // on to the next character with that code
      for (;;) {
        std::size_t ready = text.ready();
        while (start < ready && codes[start] != first) ++start;
        if (start < ready) break;
        if (!text.more()) return {SearchOutcome::notFound, 0, 0};
      }
    } else if (start > text.ready() && !text.more()) {
      return {SearchOutcome::notFound, 0, 0};  // past the end of the text
    }
    SearchOutcome outcome = interpreter.attempt(0, static_cast<std::uint16_t>(start), end);
    if (outcome == SearchOutcome::found)
      return {outcome, static_cast<std::uint16_t>(start), end};
    if (outcome == SearchOutcome::gaveUp) return {outcome, 0, 0};
  }
}

}  // namespace match
