// Where a match can begin: the positions a search tries, found in the bytes
// of the text without converting it up to them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/char_codes.h"
#include "match/pattern_facts.h"

namespace match {

class StartScan {
 public:
  static constexpr std::size_t kNone = ~std::size_t{0};

  StartScan(const std::uint16_t* words, const PatternFacts& facts, TextCodes& text)
      : words_(words), facts_(facts), text_(text) {}

  // The first position at or after the byte offset from where a match can
  // begin, a character boundary, or kNone. from is 0 or the boundary after a
  // position tried before, or where the run every match begins with is known
  // to stand (runFound).
  std::size_t next(std::size_t from, bool runFound = false);

  // Whether a match can begin at the boundary at (a quick look at its first
  // byte only).
  bool mayStartAt(std::size_t at) const;

 private:
  // The first byte offset at or after from, before the end, that holds a
  // byte a match can begin with (the run every match begins with, when there
  // is one); the end when there is none.
  std::size_t scan(std::size_t from) const;

  const std::uint16_t* words_;
  const PatternFacts& facts_;
  TextCodes& text_;
};

}  // namespace match
