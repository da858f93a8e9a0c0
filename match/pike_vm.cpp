// The Pike VM. At each text position it holds the ways of matching
// that have come this far, each waiting at a word that takes a character (or
// at the end of the pattern), in the order the backtracking would reach them.
// Stepping a way over the character at the position and following the words
// that take none, up to the next such word, gives the ways of the next
// position; a choice on the way adds both branches, the preferred one first.
#include <utility>

#include "match/bracket.h"
#include "match/compile.h"
#include "match/limits.h"
#include "match/search.h"
#include "match/start_scan.h"

namespace match {
namespace {

struct Way {
  std::uint16_t word;   // a word that takes a character, or the end
  std::uint16_t start;  // where its match began
};

struct Ways {
  std::size_t count = 0;
  Way at[kMaxSlottedWords];
};

struct Branch {
  std::uint16_t word;
  std::uint16_t fresh;
};

inline bool takesCharacter(const std::uint16_t* words, std::size_t i) {
  std::uint16_t w = words[i];
  return isLiteralWord(w) || w == word::escaped || w == word::any || w == word::bracket ||
         (w == word::dollar && words[i + 1] != word::end);
}

class PikeVm {
 public:
  PikeVm(const std::uint16_t* words, const PatternFacts& facts, TextCodes& text, const SlotLayout& slots)
      : words_(words), facts_(facts), text_(text), slots_(slots) {}

  SearchResult run(std::size_t from);

 private:
  // Prepares the marks of a new position.
  void beginPosition(std::size_t position) {
    position_ = position;
    for (std::size_t k = 0; k < (slots_.slotCount + 63) / 64; ++k) visited_[k] = 0;
  }

  // Whether the state was reached before at this position; marks it.
  bool visited(std::size_t word, unsigned fresh) {
    std::size_t slot = slots_.slot(word, fresh);
    std::uint64_t mask = std::uint64_t{1} << (slot & 63);
    if (visited_[slot >> 6] & mask) return true;
    visited_[slot >> 6] |= mask;
    return false;
  }

  // The word after word i when it takes the character code, else 0.
  std::size_t step(std::size_t i, std::uint16_t code) const {
    std::uint16_t w = words_[i];
    if (isLiteralWord(w)) return code == w ? i + 1 : 0;
    switch (w) {
      case word::escaped:
        return code == words_[i + 1] ? i + 2 : 0;
      case word::any:
        return i + 1;
      case word::dollar:
        return code == 0x0024 ? i + 1 : 0;
      default:  // bracket
        return bracketHolds(words_ + i + 2, code) ? offsetTarget(words_, i) : 0;
    }
  }

  void add(Ways& ways, std::size_t word, std::size_t start);

  const std::uint16_t* words_;
  const PatternFacts& facts_;
  TextCodes& text_;
  const SlotLayout& slots_;
  std::size_t position_ = 0;
  std::uint16_t addedAt_[kMaxSlottedWords] = {};  // position + 1 at which a word last got a way
  std::uint64_t visited_[kMaxSlots / 64];
  Branch branches_[kMaxSlots + 1];
  Ways lists_[2];
};

// Follows the words from word without taking a character, at position_, and
// adds a way at each word reached that takes one, in backtracking order: the
// other branch of a choice waits on a stack until the preferred one has come
// to an end. Each state is followed at most once per position, so the stack
// never holds more than the slots.
void PikeVm::add(Ways& ways, std::size_t word, std::size_t start) {
  const std::uint16_t* const words = words_;
  const auto stamp = static_cast<std::uint16_t>(position_ + 1);
  std::size_t pending = 0;
  branches_[pending++] = {static_cast<std::uint16_t>(word), 0};
  while (pending != 0) {
    std::size_t i = branches_[--pending].word;
    unsigned fresh = branches_[pending].fresh;
    for (;;) {
      const std::uint16_t w = words[i];
      if (w == word::end || takesCharacter(words, i)) {
        if (addedAt_[i] != stamp) {
          addedAt_[i] = stamp;
          ways.at[ways.count++] = {static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(start)};
        }
        break;
      }
      const std::int16_t offset = offsetAt(words, i);
      auto branch = [&](std::size_t to, unsigned freshThere) {
        branches_[pending++] = {static_cast<std::uint16_t>(to), static_cast<std::uint16_t>(freshThere)};
      };
      if (w == word::dollar) {  // before the end word: the end of the text
        if (position_ != text_.end()) break;
        ++i;
      } else if (w == word::alternative) {
        if (visited(i, fresh)) break;
        branch(offsetTarget(words, i), fresh);
        i += 2;
      } else if (w == word::alternativeEnd) {
        i = offsetTarget(words, i);
      } else if (offset > 0) {  // entry of a repetition
        if (visited(i, fresh)) break;
        if (w != word::plus) branch(offsetTarget(words, i), fresh);
        if (w != word::optional) ++fresh;
        i += 2;
      } else if (w == word::optional) {
        i += 2;
      } else {  // loop end
        if (visited(i, fresh)) break;
        if (fresh != 0) {
          --fresh;
          i += 2;
        } else {
          branch(i + 2, 0);
          i = offsetTarget(words, i);
          fresh = 1;
        }
      }
    }
  }
}

SearchResult PikeVm::run(std::size_t from) {
  StartScan starts(words_, facts_, text_);
  const std::size_t end = text_.end();
  std::size_t p = starts.next(from);
  if (p == StartScan::kNone) return {MatchOutcome::notFound, 0, 0};
  Ways* current = &lists_[0];
  Ways* next = &lists_[1];
  bool matched = false;
  SearchResult best{MatchOutcome::notFound, 0, 0};
  if (text_.ready() < p) text_.skipTo(p);
  beginPosition(p);
  add(*current, facts_.first, p);
  for (;;) {
    if (current->count == 0) {
      // Nothing under way: on to the next position where a match can begin.
      if (matched || p == end) break;
      p = starts.next(text_.after(p));
      if (p == StartScan::kNone) break;
      if (text_.ready() < p) text_.skipTo(p);
      beginPosition(p);
      add(*current, facts_.first, p);
      continue;
    }
    const std::size_t following = p < end ? text_.after(p) : end + 1;
    if (p < end) beginPosition(following);
    next->count = 0;
    for (std::size_t k = 0; k < current->count; ++k) {
      const Way way = current->at[k];
      if (words_[way.word] == word::end) {
        // The first way to finish wins over the ways after it; those before
        // it may still finish later and win over it.
        matched = true;
        best = {MatchOutcome::found, way.start, p};
        break;
      }
      if (p == end) continue;
      if (std::size_t to = step(way.word, text_.codes()[p]); to != 0) add(*next, to, way.start);
    }
    std::swap(current, next);
    if (p == end) break;
    p = following;
    if (!matched && starts.mayStartAt(p)) add(*current, facts_.first, p);
  }
  return best;
}

}  // namespace

SearchResult pikeVmSearch(const std::uint16_t* words, const PatternFacts& facts, TextCodes& text,
                            const SlotLayout& slots, std::size_t from) {
  PikeVm search(words, facts, text, slots);
  return search.run(from);
}

}  // namespace match
