// The one edit of a symbol record's names. Its body is rebuilt in a single
// sweep: the stretch before each replaced name and the tail after the last
// are copied once, however many names are replaced. Replacing a single name
// (Record::replaceName) and a renaming pass over a record are both this
// edit.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "objedit/object.h"
#include "objedit/short_copy.h"

class NameRewrite {
 public:
  // Starts a rewrite of the record, building its new body in `scratch`,
  // which passes reuse from record to record.
  NameRewrite(const Object::Record& record, std::vector<std::uint8_t>& scratch)
      : scratch_(scratch), old_(record.body.data()), end_(old_ + record.body.size()), from_(old_),
        length_(record.length) {
    // Room for the body as it is, with the copies that run ahead; a body
    // that grows past it grows the scratch, which the next records keep.
    if (scratch.size() < record.body.size() + copyAheadSlack) scratch.resize(record.body.size() + copyAheadSlack);
    out_ = start_ = scratch.data();
  }

  // Replaces the name whose length byte is at `offset` of the body (past
  // every name replaced before) by a name of m bytes (at most 255), which
  // the caller writes at the place given back before the next call (with
  // copyAheadSlack bytes of room past it). nullptr, with nothing replaced,
  // when the record would grow past 65,535.
  char* replace(std::size_t offset, std::size_t m) {
    const std::uint8_t* at = old_ + offset;
    const std::size_t k = *at;
    if (length_ + m > 65535u + k) return nullptr;
    const std::size_t stretch = static_cast<std::size_t>(at - from_);
    makeRoom(stretch + 1 + m + copyAheadSlack);
    if (static_cast<std::size_t>(end_ - at) >= copyAheadSlack) copyAhead(out_, from_, stretch);
    else copyShort(out_, from_, stretch);
    out_ += stretch;
    *out_++ = static_cast<std::uint8_t>(m);
    char* name = reinterpret_cast<char*>(out_);
    out_ += m;
    from_ = at + 1 + k;
    length_ = length_ + m - k;
    return name;
  }
  bool replaced() const { return from_ != old_; }
  // The new body, once every name is replaced; it lives in the scratch
  // until the next rewrite.
  std::span<const std::uint8_t> finish() {
    const std::size_t tail = static_cast<std::size_t>(end_ - from_);
    makeRoom(tail);
    std::memcpy(out_, from_, tail);
    return {start_, static_cast<std::size_t>(out_ + tail - start_)};
  }

 private:
  // At least n bytes of the scratch past the new body's end so far.
  void makeRoom(std::size_t n) {
    const std::size_t built = static_cast<std::size_t>(out_ - start_);
    if (built + n <= scratch_.size()) return;
    scratch_.resize(std::max(built + n, 2 * scratch_.size()));
    start_ = scratch_.data();
    out_ = start_ + built;
  }

  std::vector<std::uint8_t>& scratch_;
  const std::uint8_t* old_;   // the body as it was
  const std::uint8_t* end_;   // and its end
  const std::uint8_t* from_;  // its first byte not yet accounted for
  std::uint8_t* start_;       // the scratch, where the new body is built
  std::uint8_t* out_;         // the new body's end so far
  std::size_t length_;        // the record's new length field
};
