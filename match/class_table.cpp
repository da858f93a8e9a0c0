/*
 * Sorts the members of a bracket expression into bit tables, one bit for each code below 0x80 and
 * one for each high byte above. Negation is applied last, by flipping the finished tables.
 */
#include "match/class_table.h"

#include <utility>

#include "match/compile.h"

namespace match {

ClassTable::ClassTable(const std::uint16_t* members)
    : ascii_{}, allRows_{}, someRows_{}, members_(members) {
  const bool negated = *members == word::caret;
  if (negated) ++members;
  for (std::uint16_t w; (w = *members) != word::end;) {
    if (w == word::range) {
      unsigned low = members[1], high = members[2];
      if (low > high) std::swap(low, high);
      addRange(low, high);
      // Both bounds are stepped over by position, so a bound of 0 does not end the loop.
      members += 3;
    } else {
      const unsigned code = w == word::escaped ? members[1] : w;
      addRange(code, code);
      members += w == word::escaped ? 2 : 1;
    }
  }
  // Codes 0x80 to 0xFF are single bytes that the members decide, as they
  // decide the rows they hold some of.
  set(someRows_, 0);
  // A row covered whole by one member and partly by another counts as whole.
  for (unsigned k = 0; k < 4; ++k) someRows_[k] &= ~allRows_[k];
  if (!negated) return;
  for (unsigned k = 0; k < 2; ++k) ascii_[k] = ~ascii_[k];
  // Mixed rows stay in someRows_, for members_ still begins at the caret.
  for (unsigned k = 0; k < 4; ++k) allRows_[k] = ~(allRows_[k] | someRows_[k]);
}

void ClassTable::addRange(unsigned low, unsigned high) {
  for (unsigned code = low; code <= high && code < 0x80; ++code) set(ascii_, code);
  if (high < 0x80) return;
  const unsigned first = low >> 8, last = high >> 8;
  for (unsigned row = first; row <= last; ++row) {
    // For 0x8150 to 0x83FF, row 0x81 is partial, 0x82 and 0x83 whole.
    const bool whole = (row != first || (low & 0xFF) == 0) && (row != last || (high & 0xFF) == 0xFF) && row != 0;
    set(whole ? allRows_ : someRows_, row);
  }
}

}  // namespace match
