// The names of EXTDEF and PUBDEF records, walked in one way for checking,
// listing and renaming: `for (const SymbolName& n : names(record))`.
//
// EXTDEF entry: name, type index. PUBDEF: a header (group and segment index,
// or 00 00 and a 2-byte frame), then entries of name, 2-byte offset, type
// index. A name is a length byte and that many bytes; an index takes two
// bytes when bit 7 of its first byte is set. The walk ends at the end of the
// body, or before the first entry (or header) that would run past it: then
// the range tells that the record is broken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>

#include "objedit/object.h"

namespace symbol_names {

constexpr std::uint8_t extdef = 0x8C;
constexpr std::uint8_t pubdef = 0x90;

inline bool isSymbolRecord(const Object::Record& record) {
  return record.type == extdef || record.type == pubdef;
}

// One entry of a symbol record.
struct SymbolName {
  std::size_t offset = 0;      // of the name's length byte in the body
  std::size_t entrySize = 0;   // name, public offset, type index
  const char* text = nullptr;  // its bytes up to the first zero, in place, not terminated
  std::size_t textLength = 0;
};

class Names {
 public:
  class iterator {
   public:
    using value_type = SymbolName;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    const SymbolName& operator*() const { return name_; }
    const SymbolName* operator->() const { return &name_; }
    iterator& operator++() {
      names_->step(name_.offset + name_.entrySize, name_);
      if (name_.entrySize == 0) names_ = nullptr;
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return names_ == nullptr; }

   private:
    friend class Names;
    iterator(Names* names, std::size_t at) : names_(names) {
      names_->step(at, name_);
      if (name_.entrySize == 0) names_ = nullptr;
    }
    Names* names_ = nullptr;
    SymbolName name_;
  };

  // Other records have no names.
  explicit Names(const Object::Record& record)
      : body_(isSymbolRecord(record) ? record.body : std::span<const std::uint8_t>()),
        pubdef_(record.type == pubdef) {}
  iterator begin() {
    std::size_t first = firstNameOffset();
    if (broken_) return iterator();
    return iterator(this, first);
  }
  std::default_sentinel_t end() const { return {}; }
  // After a walk: whether it stopped at a header or an entry that runs
  // past the end of the body.
  bool broken() const { return broken_; }

 private:
  // Offset of the first name's length byte: 0 in an EXTDEF, after the
  // header in a PUBDEF.
  std::size_t firstNameOffset() {
    if (!pubdef_ || body_.empty()) return 0;
    if (body_.size() >= 2 && body_[0] == 0 && body_[1] == 0) {  // group 0, segment 0, base frame
      broken_ = body_.size() < 4;
      return 4;
    }
    std::size_t group = indexWidth(0);
    std::size_t segment = group == 0 ? 0 : indexWidth(group);
    broken_ = segment == 0;
    return group + segment;
  }
  // Width of the index at `at` (1, or 2 when bit 7 of its first byte is
  // set), or 0 when it does not fit the body.
  std::size_t indexWidth(std::size_t at) const {
    if (at >= body_.size()) return 0;
    std::size_t width = (body_[at] & 0x80) ? 2 : 1;
    return at + width <= body_.size() ? width : 0;
  }
  // The entry at `at` into `name`; entrySize 0 at the end of the body or
  // at an entry that does not fit it (broken_ set then).
  void step(std::size_t at, SymbolName& name) {
    name.entrySize = 0;
    if (at >= body_.size()) return;
    const std::size_t n = body_[at];
    std::size_t index = at + 1 + n + (pubdef_ ? 2 : 0);
    std::size_t width = indexWidth(index);
    if (width == 0) {
      broken_ = true;
      return;
    }
    name.offset = at;
    name.entrySize = index + width - at;
    name.text = reinterpret_cast<const char*>(body_.data() + at + 1);
    const char* zero = static_cast<const char*>(std::memchr(name.text, 0, n));
    name.textLength = zero != nullptr ? static_cast<std::size_t>(zero - name.text) : n;
  }

  std::span<const std::uint8_t> body_;
  bool pubdef_;
  bool broken_ = false;
};

// The names of a record in body order.
inline Names names(const Object::Record& record) { return Names(record); }

// Whether the header and every entry of a symbol record lie inside its
// body (always so for other records).
inline bool namesFit(const Object::Record& record) {
  Names all(record);
  for (auto name = all.begin(); name != all.end(); ++name) continue;
  return !all.broken();
}

}  // namespace symbol_names
