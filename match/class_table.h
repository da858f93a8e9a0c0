// Which characters a bracket expression passes, looked up instead of read
// from its members, for the runs a search takes over many characters: a
// code below 0x80 by a bit of its own, any other code by its high byte (for
// a double-byte character its row of JIS X 0208): every code of that row
// passes, none does, or the members decide.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/bracket.h"

namespace match {

class ClassTable {
 public:
  ClassTable() = default;  // unset: the facts keep an array of tables, filled as found
  // From the members (ended by 0x0000) of a bracket expression.
  explicit ClassTable(const std::uint16_t* members);

  bool holds(std::uint16_t code) const {
    if (code < 0x80) return has(ascii_, code);
    const unsigned row = code >> 8;
    if (has(allRows_, row)) return true;
    return has(someRows_, row) && bracketHolds(members_, code);
  }

 private:
  static bool has(const std::uint64_t* bits, unsigned k) { return (bits[k >> 6] >> (k & 63)) & 1; }
  static void set(std::uint64_t* bits, unsigned k) { bits[k >> 6] |= std::uint64_t{1} << (k & 63); }
  void addRange(unsigned low, unsigned high);

  std::uint64_t ascii_[2];
  std::uint64_t allRows_[4];
  std::uint64_t someRows_[4];
  const std::uint16_t* members_;
};

}  // namespace match
