// Which names a pattern argument selects: a leading "!" inverts the
// selection of the regular expression that follows it.
#pragma once
#include <cstddef>

#include "match/compiled_pattern.h"
#include "platform/sjis.h"

class Selection {
 public:
  explicit Selection(const char* pattern);

  enum class Verdict { selected, passed, undecided };
  // The verdict on a name text of `length` bytes (at most 255, not
  // terminated, holding no 0 byte: a name's text ends at its first one). Undecided when the matcher gave up on it (its work bound):
  // that selects nothing either way, since an inverted selection must not
  // take a name whose test never ended.
  Verdict test(const char* text, std::size_t length) const {
    bool matched;
    switch (shortcut_) {
      case Shortcut::everything:
        matched = true;
        break;
      case Shortcut::anyCharacter:
        matched = length > 1 || (length == 1 && !platform::is_sjis_lead(static_cast<unsigned char>(text[0])));
        break;
      default:
        return matchedByMatcher(text, length);
    }
    return matched != inverted_ ? Verdict::selected : Verdict::passed;
  }

 private:
  Verdict matchedByMatcher(const char* text, std::size_t length) const;

  // The regular expression is compiled once for all names. Two are decided
  // without the matcher: the empty one, which matches every text, and the
  // default ".+", which matches every text of at least one character (a
  // lone lead byte at the end of a text is no character).
  enum class Shortcut { none, everything, anyCharacter };

  bool inverted_;
  match::CompiledPattern compiled_;
  Shortcut shortcut_ = Shortcut::none;
};
