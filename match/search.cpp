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
  Interpreter(const std::uint16_t* words, std::size_t wordCount, TextCodes& text)
      : words_(words), text_(text), codes_(text.codes()) {
    // Each construct's iteration start is set before it is read on every path;
    // clearing keeps the trail from copying indeterminate values.
    std::memset(iterationStart_, 0, wordCount * sizeof iterationStart_[0]);
  }

  SearchOutcome attempt(std::uint16_t word, std::uint16_t position, std::uint16_t& end);

 private:
  bool push(std::uint16_t word, std::uint16_t position);
  // True when the text has a character at position p (converting it if need be).
  bool hasChar(std::size_t p) {
    while (p >= text_.ready())
      if (!text_.more()) return false;
    return true;
  }
  bool setStart(std::uint16_t construct, std::uint16_t position);

  const std::uint16_t* words_;
  TextCodes& text_;
  const std::uint16_t* codes_;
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
      // The code after the converted ones is 0, which no literal word equals.
      if (codes_[p] != w) {
        if (p == text_.ready() && text_.more()) continue;
        goto fail;
      }
      ++i;
      ++p;
      continue;
    }
    switch (w) {
      case word::end:
        end = p;
        return SearchOutcome::found;
      case word::escaped:
        if (!hasChar(p) || codes_[p] != words_[i + 1]) goto fail;
        i += 2;
        ++p;
        continue;
      case word::any:
        if (!hasChar(p)) goto fail;
        ++i;
        ++p;
        continue;
      case word::dollar:
        if (words_[i + 1] == word::end) {
          if (hasChar(p)) goto fail;
        } else if (!hasChar(p) || codes_[p] != 0x0024) {
          goto fail;
        } else {
          ++p;
        }
        ++i;
        continue;
      case word::bracket:
        if (!hasChar(p) || !bracketHolds(words_ + i + 2, codes_[p])) goto fail;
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

std::uint16_t requiredByte(const std::uint16_t* words) {
  std::uint16_t found = 0;
  std::size_t i = *words == word::startAnchor ? 1 : 0;
  for (;;) {
    std::uint16_t w = words[i];
    if (isLiteralWord(w)) {
      if (w < 0x100 && !isLeadByte(static_cast<unsigned char>(w))) found = w;
      ++i;
      continue;
    }
    if (w == word::end) return found;
    auto offset = static_cast<std::int16_t>(words[i + 1]);  // every other operator has a next word
    switch (w) {
      case word::escaped:
        i += 2;
        break;
      case word::any:
      case word::dollar:
        ++i;
        break;
      case word::bracket:
        i += 1 + offset;
        break;
      case word::star:
      case word::optional:
        i += offset > 0 ? 1 + offset : 2;  // skip the construct; a loop end of one entered below
        break;
      case word::plus:
        i += 2;  // the operand is matched at least once
        break;
      case word::alternative: {
        // Neither side is required: go on after the right alternative.
        std::size_t leftEnd = i + 1 + offset - 2;
        i = leftEnd + 1 + static_cast<std::int16_t>(words[leftEnd + 1]);
        break;
      }
      default:
        return found;
    }
  }
}

SearchResult searchCodes(const std::uint16_t* words, std::size_t wordCount, TextCodes& text) {
  Interpreter interpreter(words, wordCount, text);
  const std::uint16_t* codes = text.codes();
  std::uint16_t end = 0;
  if (words[0] == word::startAnchor) {
    SearchOutcome outcome = interpreter.attempt(1, 0, end);
    return {outcome, 0, outcome == SearchOutcome::found ? end : std::uint16_t{0}};
  }
  std::uint16_t first = leadingLiteral(words);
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
