// Choice points live on an explicit stack inside the call instead of the
// machine stack, so a deep backtrack can never overflow it; each one records
// where to go on and how much of the trail of iteration starts to undo.
#include "match/check/plain_search.h"

#include <cstring>

#include "match/bracket.h"
#include "match/char_codes.h"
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
  Interpreter(const std::uint16_t* words, std::size_t wordCount, const std::uint16_t* codes, std::size_t length)
      : words_(words), codes_(codes), length_(length) {
    // Each construct's iteration start is set before it is read on every path;
    // clearing keeps the trail from copying indeterminate values.
    std::memset(iterationStart_, 0, wordCount * sizeof iterationStart_[0]);
  }

  MatchOutcome attempt(std::uint16_t word, std::uint16_t position, std::uint16_t& end);

 private:
  const std::uint16_t* words_;
  const std::uint16_t* codes_;
  std::size_t length_;
  std::uint32_t stepsLeft_ = kMaxSteps;
  std::uint16_t iterationStart_[kMaxPatternWords];
  Choice choices_[kMaxChoices];
  TrailEntry trail_[kMaxTrail];
};

MatchOutcome Interpreter::attempt(std::uint16_t i, std::uint16_t p, std::uint16_t& end) {
  const std::uint16_t* const words = words_;
  const std::uint16_t* const codes = codes_;
  std::size_t choiceCount = 0;
  std::size_t trailCount = 0;
  auto push = [&](std::size_t word, std::uint16_t position) {
    if (choiceCount == kMaxChoices) return false;
    choices_[choiceCount++] = {static_cast<std::uint16_t>(word), position, static_cast<std::uint16_t>(trailCount)};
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

  for (;;) {
    if (stepsLeft_ == 0) return MatchOutcome::gaveUp;
    --stepsLeft_;
    const bool atEnd = p == length_;
    std::uint16_t w = words[i];
    if (isLiteralWord(w)) {
      if (atEnd || codes[p] != w) goto fail;
      ++i;
      ++p;
      continue;
    }
    switch (w) {
      case word::end:
        end = p;
        return MatchOutcome::found;
      case word::escaped:
        if (atEnd || codes[p] != words[i + 1]) goto fail;
        i += 2;
        ++p;
        continue;
      case word::any:
        if (atEnd) goto fail;
        ++i;
        ++p;
        continue;
      case word::dollar:
        if (words[i + 1] == word::end) {
          if (!atEnd) goto fail;
        } else if (atEnd || codes[p] != 0x0024) {
          goto fail;
        } else {
          ++p;
        }
        ++i;
        continue;
      case word::bracket:
        if (atEnd || !bracketHolds(words + i + 2, codes[p])) goto fail;
        i = static_cast<std::uint16_t>(offsetTarget(words, i));
        ++p;
        continue;
      case word::alternative:
        if (!push(offsetTarget(words, i), p)) return MatchOutcome::gaveUp;
        i += 2;
        continue;
      case word::alternativeEnd:
        i = static_cast<std::uint16_t>(offsetTarget(words, i));
        continue;
      case word::star:
      case word::plus:
      case word::optional: {
        std::int16_t offset = offsetAt(words, i);
        if (offset > 0) {  // entry of the construct
          if (w != word::optional && !setStart(i, p)) return MatchOutcome::gaveUp;
          if (w != word::plus && !push(offsetTarget(words, i), p)) return MatchOutcome::gaveUp;
          i += 2;
          continue;
        }
        if (w == word::optional) {
          i += 2;
          continue;
        }
        // Loop end: an iteration that consumed nothing leaves the loop.
        std::size_t construct = offsetTarget(words, i) - 2;
        if (p == iterationStart_[construct]) {
          i += 2;
          continue;
        }
        if (!push(i + 2, p) || !setStart(construct, p)) return MatchOutcome::gaveUp;
        i = static_cast<std::uint16_t>(offsetTarget(words, i));
        continue;
      }
      default:
        goto fail;  // no other operator word stands in a compiled sequence
    }
  fail:
    if (choiceCount == 0) return MatchOutcome::notFound;
    const Choice& back = choices_[--choiceCount];
    while (trailCount > back.trailHeight) {
      const TrailEntry& undo = trail_[--trailCount];
      iterationStart_[undo.construct] = undo.oldStart;
    }
    i = back.word;
    p = back.position;
  }
}

}  // namespace

MatchOutcome plainSearch(MatchSpan* span, const std::uint16_t* words, std::size_t wordCount,
                         const char* text, std::size_t length) {
  // The whole text as one code per character: a lead byte takes the byte
  // after it, except the terminator.
  std::uint16_t codes[kMaxTextBytes];
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t count = 0;
  for (std::size_t k = 0; k < length; ++k) {
    if (!platform::is_sjis_lead(bytes[k])) {
      codes[count++] = bytes[k];
    } else if (k + 1 < length) {
      codes[count++] = doubleByteCode(bytes[k], bytes[k + 1]);
      ++k;
    }
  }

  Interpreter interpreter(words, wordCount, codes, count);
  std::uint16_t start = 0, end = 0;
  std::uint16_t first = words[0] == word::startAnchor ? 1 : 0;
  for (;; ++start) {
    MatchOutcome outcome = interpreter.attempt(first, start, end);
    if (outcome == MatchOutcome::found) break;
    if (outcome == MatchOutcome::gaveUp || first == 1 || start == count) return outcome;
  }
  unsigned before = 0, inside = 0;
  for (std::size_t k = 0; k < start; ++k) before += codeBytes(codes[k]);
  for (std::size_t k = start; k < end; ++k) inside += codeBytes(codes[k]);
  *span = {static_cast<std::uint16_t>(before), start, static_cast<std::uint16_t>(inside),
           static_cast<std::uint16_t>(end - start)};
  return MatchOutcome::found;
}

}  // namespace match
