// The one edit of a symbol record's names. Its body is rebuilt in a single
// sweep: the stretch before each replaced name and the tail after the last
// are copied once, and the checksum is summed once, however many names are
// replaced. Replacing a single name (Record::replaceName) and a renaming
// pass over a record are both this edit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objedit/object.h"

class NameRewrite {
 public:
  // Starts a rewrite of `record`, building its new body in `scratch`
  // (which passes reuse from record to record).
  NameRewrite(const Object::Record& record, std::vector<std::uint8_t>& scratch);

  // Replaces the name whose length byte is at `offset` of the body (past
  // every name replaced before) by a name of m bytes (at most 255), which
  // the caller writes at the place given back before the next call. nullptr,
  // with nothing replaced, when the record would grow past 65,535.
  char* replace(std::size_t offset, std::size_t m);
  // Gives the record its new body, with length and checksum, when any name
  // was replaced.
  void finish(Object::Record& record);

 private:
  void room(std::size_t n);

  const Object::Record& record_;
  std::vector<std::uint8_t>& scratch_;
  std::size_t used_ = 0;     // bytes of the new body built so far
  std::size_t copied_ = 0;   // bytes of the old body accounted for
  std::size_t length_;       // the record's new length field
  bool replaced_ = false;
};
