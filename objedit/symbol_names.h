// The names of EXTDEF and PUBDEF records, walked in one way for checking,
// listing and renaming: `for (const SymbolName& n : names(record))`.
//
// EXTDEF entry: name, type index. PUBDEF: a header (group and segment index,
// or 00 00 and a 2-byte frame), then entries of name, 2-byte offset, type
// index; its 32-bit form (0x91, written for publics past 64 KiB) has 4-byte
// offsets. The local forms (LEXTDEF, LPUBDEF) are not walked. A name is a length byte and that many bytes; an index takes two
// bytes when bit 7 of its first byte is set. The walk ends at the end of the
// body, or before the first entry (or header) that would run past it: then
// the range tells that the record is broken.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "objedit/object.h"

namespace symbol_names {

constexpr std::uint8_t extdef = 0x8C;
constexpr std::uint8_t pubdef = 0x90;
constexpr std::uint8_t pubdef32 = 0x91;

inline bool isSymbolRecord(const Object::Record& record) {
  return record.type == extdef || record.type == pubdef || record.type == pubdef32;
}

// The bytes of a public's offset in an entry: none in an EXTDEF.
inline std::size_t offsetWidth(std::uint8_t type) { return type == pubdef ? 2 : type == pubdef32 ? 4 : 0; }

// One entry of a symbol record.
struct SymbolName {
  std::size_t offset = 0;      // of the name's length byte in the body
  std::size_t entrySize = 0;   // name, public offset, type index
  const char* text = nullptr;  // the name's bytes, in place, not terminated
  std::size_t length = 0;      // as its length byte gives it
  std::size_t room = 0;        // bytes from `text` to the end of the body

  // The length of the name as text: its bytes up to the first zero.
  std::size_t textLength() const {
#if defined(__SSE2__)
    // The sixteen bytes from the name's start compared with zero at once
    // (what follows a shorter name is the rest of its entry).
    if (length <= 16 && room >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
      const unsigned zeros =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
      return static_cast<std::size_t>(std::countr_zero(zeros | 1u << length));
    }
#endif
    std::size_t n = 0;
    while (n < length && text[n] != '\0') ++n;
    return n;
  }
};

class Names {
 public:
  // The iterator holds its own copy of the body's place, so that a loop
  // that writes bytes elsewhere keeps it in registers.
  class iterator {
   public:
    using value_type = SymbolName;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    const SymbolName& operator*() const { return name_; }
    const SymbolName* operator->() const { return &name_; }
    iterator& operator++() {
      step(name_.offset + name_.entrySize);
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return name_.entrySize == 0; }

   private:
    friend class Names;
    iterator(const std::uint8_t* body, std::size_t size, std::size_t offsetWidth, bool* broken, std::size_t at)
        : body_(body), size_(size), offsetWidth_(offsetWidth), broken_(broken) {
      step(at);
    }
    // The entry at `at`; entrySize 0 at the end of the body or at an entry
    // that does not fit it (which marks the record broken).
    void step(std::size_t at) {
      name_.entrySize = 0;
      if (at >= size_) return;
      const std::size_t n = body_[at];
      const std::size_t index = at + 1 + n + offsetWidth_;
      const std::size_t width = indexWidth(body_, size_, index);
      if (width == 0) {
        *broken_ = true;
        return;
      }
      name_.offset = at;
      name_.entrySize = index + width - at;
      name_.text = reinterpret_cast<const char*>(body_ + at + 1);
      name_.length = n;
      name_.room = size_ - at - 1;
    }

    const std::uint8_t* body_ = nullptr;
    std::size_t size_ = 0;
    std::size_t offsetWidth_ = 0;
    bool* broken_ = nullptr;
    SymbolName name_;
  };

  // Other records have no names.
  explicit Names(const Object::Record& record)
      : body_(isSymbolRecord(record) ? record.body : std::span<const std::uint8_t>()),
        offsetWidth_(offsetWidth(record.type)) {}
  iterator begin() {
    std::size_t first = firstNameOffset();
    if (broken_) return iterator();
    return iterator(body_.data(), body_.size(), offsetWidth_, &broken_, first);
  }
  std::default_sentinel_t end() const { return {}; }
  // After a walk: whether it stopped at a header or an entry that runs
  // past the end of the body.
  bool broken() const { return broken_; }

 private:
  // Width of the index at `at` (1, or 2 when bit 7 of its first byte is
  // set), or 0 when it does not fit the body.
  static std::size_t indexWidth(const std::uint8_t* body, std::size_t size, std::size_t at) {
    if (at >= size) return 0;
    std::size_t width = (body[at] & 0x80) ? 2 : 1;
    return at + width <= size ? width : 0;
  }
  // Offset of the first name's length byte: 0 in an EXTDEF, after the
  // header in a PUBDEF.
  std::size_t firstNameOffset() {
    if (offsetWidth_ == 0 || body_.empty()) return 0;
    if (body_.size() >= 2 && body_[0] == 0 && body_[1] == 0) {  // group 0, segment 0, base frame
      broken_ = body_.size() < 4;
      return 4;
    }
    std::size_t group = indexWidth(body_.data(), body_.size(), 0);
    std::size_t segment = group == 0 ? 0 : indexWidth(body_.data(), body_.size(), group);
    broken_ = segment == 0;
    return group + segment;
  }

  std::span<const std::uint8_t> body_;
  std::size_t offsetWidth_;  // 0 in an EXTDEF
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
