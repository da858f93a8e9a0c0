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

struct Choice {
  std::uint16_t word;
  std::uint16_t position;
  std::uint16_t trailHeight;
};

struct TrailEntry {
  std::uint16_t construct;
  std::uint16_t oldStart;
};

class Interpreter {
 public:
  Interpreter(const std::uint16_t* words, std::size_t wordCount, const std::uint16_t* codes,
              std::size_t count)
      : words_(words), codes_(codes), count_(count) {
    // Each construct's iteration start is set before it is read on every path;
    // clearing keeps the trail from copying indeterminate values.
    std::memset(iterationStart_, 0, wordCount * sizeof iterationStart_[0]);
  }

  SearchOutcome attempt(std::uint16_t word, std::uint16_t position, std::uint16_t& end);

 private:
  bool push(std::uint16_t word, std::uint16_t position);
  bool setStart(std::uint16_t construct, std::uint16_t position);

  const std::uint16_t* words_;
  const std::uint16_t* codes_;
  std::size_t count_;
  std::uint32_t steps_ = 0;
  std::size_t choiceCount_ = 0;
  std::size_t trailCount_ = 0;
  std::uint16_t iterationStart_[kMaxPatternWords];
  Choice choices_[kMaxChoices];
  TrailEntry trail_[kMaxTrail];
};

bool Interpreter::push(std::uint16_t word, std::uint16_t position) {
  if (choiceCount_ == kMaxChoices) return false;
  choices_[choiceCount_++] = {word, position, static_cast<std::uint16_t>(trailCount_)};
  return true;
}

bool Interpreter::setStart(std::uint16_t construct, std::uint16_t position) {
  if (choiceCount_ != 0) {  // with no choice point left nothing will be undone
    if (trailCount_ == kMaxTrail) return false;
    trail_[trailCount_++] = {construct, iterationStart_[construct]};
  }
  iterationStart_[construct] = position;
  return true;
}

SearchOutcome Interpreter::attempt(std::uint16_t i, std::uint16_t p, std::uint16_t& end) {
  choiceCount_ = 0;
  trailCount_ = 0;
  for (;;) {
    if (++steps_ > kMaxSteps) return SearchOutcome::gaveUp;
    std::uint16_t w = words_[i];
    if (isLiteralWord(w)) {
      // codes_[count_] is 0, which no literal word equals.
      if (codes_[p] != w) goto fail;
      ++i;
      ++p;
      continue;
    }
    switch (w) {
      case word::end:
        end = p;
        return SearchOutcome::found;
      case word::escaped:
        if (p == count_ || codes_[p] != words_[i + 1]) goto fail;
        i += 2;
        ++p;
        continue;
      case word::any:
        if (p == count_) goto fail;
        ++i;
        ++p;
        continue;
      case word::dollar:
        if (words_[i + 1] == word::end) {
          if (p != count_) goto fail;
        } else if (codes_[p] != 0x0024) {
          goto fail;
        } else {
          ++p;
        }
        ++i;
        continue;
      case word::bracket:
        if (p == count_ || !bracketHolds(words_ + i + 2, codes_[p])) goto fail;
        i = static_cast<std::uint16_t>(i + 1 + static_cast<std::int16_t>(words_[i + 1]));
        ++p;
        continue;
      case word::alternative:
        if (!push(static_cast<std::uint16_t>(i + 1 + static_cast<std::int16_t>(words_[i + 1])), p))
          return SearchOutcome::gaveUp;
        i += 2;
        continue;
      case word::alternativeEnd:
        i = static_cast<std::uint16_t>(i + 1 + static_cast<std::int16_t>(words_[i + 1]));
        continue;
      case word::star:
      case word::plus:
      case word::optional: {
        auto offset = static_cast<std::int16_t>(words_[i + 1]);
        if (offset > 0) {  // entry of the construct
          if (w != word::optional && !setStart(i, p)) return SearchOutcome::gaveUp;
          if (w != word::plus && !push(static_cast<std::uint16_t>(i + 1 + offset), p))
            return SearchOutcome::gaveUp;
          i += 2;
          continue;
        }
        if (w == word::optional) {
          i += 2;
          continue;
        }
        // Loop end: an iteration that consumed nothing leaves the loop.
        auto construct = static_cast<std::uint16_t>(i + offset - 1);
        if (p == iterationStart_[construct]) {
          i += 2;
          continue;
        }
        if (!push(static_cast<std::uint16_t>(i + 2), p) || !setStart(construct, p))
          return SearchOutcome::gaveUp;
        i = static_cast<std::uint16_t>(i + 1 + offset);
        continue;
      }
      default:
        goto fail;  // no other operator word stands in a compiled sequence
    }
  fail:
    if (choiceCount_ == 0) return SearchOutcome::notFound;
    const Choice& back = choices_[--choiceCount_];
    while (trailCount_ > back.trailHeight) {
      const TrailEntry& undo = trail_[--trailCount_];
      iterationStart_[undo.construct] = undo.oldStart;
    }
    i = back.word;
    p = back.position;
  }
}

}  // namespace

bool bracketHolds(const std::uint16_t* members, std::uint16_t code) {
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

std::uint16_t leadingLiteral(const std::uint16_t* words) {
  if (*words == word::startAnchor) ++words;
  if (*words == word::plus) words += 2;  // one or more: the operand comes first
  return isLiteralWord(*words) ? *words : 0;
}

SearchResult searchCodes(const std::uint16_t* words, std::size_t wordCount,
                         const std::uint16_t* codes, std::size_t count) {
  Interpreter interpreter(words, wordCount, codes, count);
  bool anchored = words[0] == word::startAnchor;
  std::uint16_t first = leadingLiteral(words);
  std::size_t lastStart = anchored ? 0 : count;
  for (std::size_t start = 0; start <= lastStart; ++start) {
    if (first != 0 && codes[start] != first) continue;
    std::uint16_t end = 0;
    SearchOutcome outcome = interpreter.attempt(anchored ? 1 : 0, static_cast<std::uint16_t>(start), end);
    if (outcome == SearchOutcome::found)
      return {outcome, static_cast<std::uint16_t>(start), end};
    if (outcome == SearchOutcome::gaveUp) return {outcome, 0, 0};
  }
  return {SearchOutcome::notFound, 0, 0};
}

}  // namespace match
