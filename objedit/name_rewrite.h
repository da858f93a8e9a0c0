// The one edit of a symbol record's names. Its body is rebuilt in a single
// sweep: the stretch before each replaced name and the tail after the last
// are copied once, and the checksum is summed once, however many names are
// replaced. Replacing a single name (Record::replaceName) and a renaming
// pass over a record are both this edit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "objedit/object.h"

class NameRewrite {
 public:
  explicit NameRewrite(const Object::Record& record) : old_(record.body), length_(record.length) {}

  // Replaces the name whose length byte is at `offset` of the body (past
  // every name replaced before) by a name of m bytes (at most 255), which
  // the caller writes at the place given back before the next call. nullptr,
  // with nothing replaced, when the record would grow past 65,535.
  char* replace(std::size_t offset, std::size_t m) {
    const std::size_t k = old_[offset];
    if (length_ + m > 65535u + k) return nullptr;
    if (new_.empty()) new_.reserve(old_.size() + old_.size() / 8 + 256);
    new_.insert(new_.end(), old_.begin() + static_cast<std::ptrdiff_t>(copied_),
                old_.begin() + static_cast<std::ptrdiff_t>(offset));
    new_.push_back(static_cast<std::uint8_t>(m));
    const std::size_t at = new_.size();
    new_.resize(at + m);
    copied_ = offset + 1 + k;
    length_ = length_ + m - k;
    replaced_ = true;
    return reinterpret_cast<char*>(new_.data() + at);
  }
  // Gives the record its new body, with length and checksum, when any name
  // was replaced.
  void finish(Object::Record& record) {
    if (!replaced_) return;
    new_.insert(new_.end(), old_.begin() + static_cast<std::ptrdiff_t>(copied_), old_.end());
    record.takeBody(std::move(new_));
  }

 private:
  std::span<const std::uint8_t> old_;
  std::vector<std::uint8_t> new_;  // the new body, as far as it is built
  std::size_t copied_ = 0;         // bytes of the old body accounted for
  std::size_t length_;             // the record's new length field
  bool replaced_ = false;
};
