#include "objedit/selection.h"

#include <cstring>

#include "platform/sjis.h"

Selection::Selection(const char* pattern)
    : inverted_(pattern[0] == '!'), compiled_(inverted_ ? pattern + 1 : pattern, PatternDialect::extmend) {
  const char* regex = inverted_ ? pattern + 1 : pattern;
  if (regex[0] == '\0') shortcut_ = Shortcut::everything;
  else if (std::strcmp(regex, ".+") == 0) shortcut_ = Shortcut::anyCharacter;
}

Selection::Verdict Selection::test(const char* text, std::size_t length) const {
  bool matched;
  switch (shortcut_) {
    case Shortcut::everything:
      matched = true;
      break;
    case Shortcut::anyCharacter:
      matched = length > 1 || (length == 1 && !platform::is_sjis_lead(static_cast<unsigned char>(text[0])));
      break;
    default: {
      char terminated[256];
      std::memcpy(terminated, text, length);
      terminated[length] = '\0';
      MatchSpan span;
      match::MatchOutcome outcome = compiled_.find(&span, terminated);
      if (outcome != match::MatchOutcome::found && outcome != match::MatchOutcome::notFound)
        return Verdict::undecided;
      matched = outcome == match::MatchOutcome::found;
    }
  }
  return matched != inverted_ ? Verdict::selected : Verdict::passed;
}
