// The listing and renaming passes over the names of EXTDEF and PUBDEF records.
#include <cstring>

#include "match/pattern_match.h"
#include "objedit/console_buffer.h"
#include "objedit/object.h"
#include "objedit/symbol_entries.h"
#include "platform/console.h"

namespace {

// A pattern argument: a leading "!" inverts the selection of the
// regular expression that follows it.
struct Selection {
  explicit Selection(const char* pattern)
      : inverted(pattern[0] == '!'), regex(inverted ? pattern + 1 : pattern) {}

  bool selects(const char* name) const {
    MatchSpan span;
    bool matched = matchPattern(&span, name, regex, PatternDialect::extmend) > 0;
    return matched != inverted;
  }

  bool inverted;
  const char* regex;
};

}  // namespace

long ObjectFile::listSymbols(const char* pattern) {
  Selection selection(pattern);
  ConsoleBuffer out;
  long count = 0;
  char name[256];
  for (const Record* record = first; record != nullptr; record = record->next) {
    if (!symbol_entries::isSymbolRecord(*record)) continue;
    const char* label = record->type == symbol_entries::extdef ? "EXTDEF: " : "PUBDEF: ";
    long offset = symbol_entries::firstNameOffset(*record);
    while (offset >= 0 && static_cast<std::size_t>(offset) < record->body.size()) {
      long size = symbol_entries::entrySize(*record, offset);
      if (size < 0) break;  // load refuses such records; never read past the body
      symbol_entries::nameText(*record, offset, name);
      if (selection.selects(name)) {
        out.add(label, 8);
        out.add(name, std::strlen(name));
        out.endLine();
        ++count;
      }
      offset += size;
    }
  }
  return count;
}

long ObjectFile::renameSymbols(const char* pattern, const char* format) {
  Selection selection(pattern);
  long count = 0;
  char name[256], newName[256];
  for (Record* record = first; record != nullptr; record = record->next) {
    if (!symbol_entries::isSymbolRecord(*record)) continue;
    long offset = symbol_entries::firstNameOffset(*record);
    while (offset >= 0 && static_cast<std::size_t>(offset) < record->body.size()) {
      symbol_entries::nameText(*record, offset, name);
      if (selection.selects(name)) {
        if (makeName(format, name, newName) < 0) {
          platform::console_printf(platform::Stream::out,
                                   "New name for '%s' is over 255 bytes\n", name);
          return -1;
        }
        if (record->replaceName(static_cast<std::uint16_t>(offset), newName) != 0) {
          platform::console_printf(platform::Stream::out,
                                   "Renaming '%s' makes its record over 65535 bytes\n", name);
          return -1;
        }
        ++count;
      }
      // Step over the entry as it now stands: a new name is not tested again.
      long size = symbol_entries::entrySize(*record, offset);
      if (size < 0) break;
      offset += size;
    }
  }
  return count;
}

int ObjectFile::makeName(const char* format, const char* oldName, char* newName) {
  const char* star = std::strchr(format, '*');
  std::size_t prefix = star != nullptr ? static_cast<std::size_t>(star - format) : std::strlen(format);
  std::size_t old = star != nullptr ? std::strlen(oldName) : 0;
  std::size_t suffix = star != nullptr ? std::strlen(star + 1) : 0;
  if (prefix + old + suffix > 255) return -1;
  std::memcpy(newName, format, prefix);
  if (star != nullptr) {
    std::memcpy(newName + prefix, oldName, old);
    std::memcpy(newName + prefix + old, star + 1, suffix);
  }
  std::size_t n = prefix + old + suffix;
  newName[n] = '\0';
  return static_cast<int>(n);
}
