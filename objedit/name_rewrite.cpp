/*
 * Rebuilds a record's body in the scratch: replace copies the stretch since the previous name and
 * leaves a gap for the new text, finish adds the tail and installs the result.
 */
#include "objedit/name_rewrite.h"

#include <cstring>

NameRewrite::NameRewrite(const Object::Record& record, std::vector<std::uint8_t>& scratch)
    : record_(record), scratch_(scratch), length_(record.length) {}

void NameRewrite::room(std::size_t n) {
  // Some spare room, so that a record that grows by a few bytes per name
  // does not enlarge the scratch once per name.
  if (scratch_.size() < n) scratch_.resize(n + 1024);
}

char* NameRewrite::replace(std::size_t offset, std::size_t m) {
  const std::uint8_t* body = record_.body.data();
  const std::size_t k = body[offset];
  // Adding k on the right avoids an unsigned subtraction: length 65,530 with k 4 and m 9 compares
  // 65,539 with 65,539 and passes.
  if (length_ + m > 65535u + k) return nullptr;
  const std::size_t keep = offset - copied_;
  room(used_ + keep + 1 + m);
  std::memcpy(scratch_.data() + used_, body + copied_, keep);
  used_ += keep;
  scratch_[used_++] = static_cast<std::uint8_t>(m);
  // Valid only until room next enlarges the scratch, which may move it.
  char* name = reinterpret_cast<char*>(scratch_.data() + used_);
  used_ += m;
  copied_ = offset + 1 + k;
  length_ = length_ + m - k;
  replaced_ = true;
  return name;
}

void NameRewrite::finish(Object::Record& record) {
  if (!replaced_) return;
  const std::size_t tail = record_.body.size() - copied_;
  room(used_ + tail);
  std::memcpy(scratch_.data() + used_, record_.body.data() + copied_, tail);
  used_ += tail;
  record.setBody({scratch_.data(), used_});
}
