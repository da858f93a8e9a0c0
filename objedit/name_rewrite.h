// The one edit of a symbol record's names. Its body is rebuilt in a single
// sweep: the stretch before each replaced name and the tail after the last
// are copied once, however many names are replaced. Replacing a single name
// (Record::replaceName) and a renaming pass over a record are both this
// edit.
#pragma once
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
      : old_(record.body), length_(record.length) {
    // The largest body a record holds: nothing built ever moves.
    if (scratch.size() < 65535) scratch.resize(65535);
    out_ = scratch.data();
  }

  // Replaces the name whose length byte is at `offset` of the body (past
  // every name replaced before) by a name of m bytes (at most 255), which
  // the caller writes at the place given back before the next call. nullptr,
  // with nothing replaced, when the record would grow past 65,535.
  char* replace(std::size_t offset, std::size_t m) {
    const std::size_t k = old_[offset];
    if (length_ + m > 65535u + k) return nullptr;
    copyShort(out_ + used_, old_.data() + copied_, offset - copied_);
    used_ += offset - copied_;
    out_[used_++] = static_cast<std::uint8_t>(m);
    char* name = reinterpret_cast<char*>(out_ + used_);
    used_ += m;
    copied_ = offset + 1 + k;
    length_ = length_ + m - k;
    replaced_ = true;
    return name;
  }
  bool replaced() const { return replaced_; }
  // The new body, once every name is replaced; it lives in the scratch
  // until the next rewrite.
  std::span<const std::uint8_t> finish() {
    std::memcpy(out_ + used_, old_.data() + copied_, old_.size() - copied_);
    return {out_, used_ + old_.size() - copied_};
  }

 private:
  std::span<const std::uint8_t> old_;
  std::uint8_t* out_;       // the scratch
  std::size_t used_ = 0;    // bytes of the new body built so far
  std::size_t copied_ = 0;  // bytes of the old body accounted for
  std::size_t length_;      // the record's new length field
  bool replaced_ = false;
};
