/*
 * Splits off a leading "!" and spots the two expressions that test settles by itself; for the
 * others the verdict comes from the matcher here.
 */
#include "objedit/selection.h"

#include <cstring>

Selection::Selection(const char* pattern)
    : inverted_(pattern[0] == '!'), compiled_(inverted_ ? pattern + 1 : pattern, PatternDialect::extmend) {
  const char* regex = inverted_ ? pattern + 1 : pattern;
  if (regex[0] == '\0') shortcut_ = Shortcut::everything;
  else if (std::strcmp(regex, ".+") == 0) shortcut_ = Shortcut::anyCharacter;
}

Selection::Verdict Selection::matchedByMatcher(const char* text, std::size_t length) const {
  match::ByteSpan span;
  match::MatchOutcome outcome = compiled_.findBytes(&span, text, length);
  if (outcome != match::MatchOutcome::found && outcome != match::MatchOutcome::notFound)
    return Verdict::undecided;
  // Exactly one of match and inversion must hold, so under "!" a name not found is selected.
  return (outcome == match::MatchOutcome::found) != inverted_ ? Verdict::selected : Verdict::passed;
}
