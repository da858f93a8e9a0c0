// The listing and renaming passes over the names of EXTDEF and PUBDEF records.
#include <cstring>

#include "match/compiled_pattern.h"
#include "objedit/console_buffer.h"
#include "objedit/object.h"
#include "objedit/symbol_entries.h"
#include "platform/console.h"
#include "platform/sjis.h"

using symbol_entries::NameText;

namespace {

// A pattern argument: a leading "!" inverts the selection of the
// regular expression that follows it.
//
// The regular expression is compiled once for all names. Two are decided
// without the matcher: the empty one, which matches every text, and the
// default ".+", which matches every text of at least one character (a lone
// lead byte at the end of a text is no character).
class Selection {
 public:
  explicit Selection(const char* pattern)
      : inverted_(pattern[0] == '!'), compiled_(inverted_ ? pattern + 1 : pattern, PatternDialect::extmend) {
    const char* regex = inverted_ ? pattern + 1 : pattern;
    if (regex[0] == '\0') shortcut_ = Shortcut::everything;
    else if (std::strcmp(regex, ".+") == 0) shortcut_ = Shortcut::anyCharacter;
  }

  // Whether the name is selected; *undecided tells that the matcher gave up
  // on it (its work bound), which selects nothing either way: an inverted
  // selection must not take a name whose test never ended.
  bool selects(NameText name, bool* undecided) const {
    *undecided = false;
    bool matched;
    switch (shortcut_) {
      case Shortcut::everything:
        matched = true;
        break;
      case Shortcut::anyCharacter:
        matched = name.length > 1 ||
                  (name.length == 1 && !platform::is_sjis_lead(static_cast<unsigned char>(name.bytes[0])));
        break;
      default: {
        char text[256];
        std::memcpy(text, name.bytes, name.length);
        text[name.length] = '\0';
        MatchSpan span;
        match::MatchOutcome outcome = compiled_.find(&span, text);
        if (outcome != match::MatchOutcome::found && outcome != match::MatchOutcome::notFound) {
          *undecided = true;
          return false;
        }
        matched = outcome == match::MatchOutcome::found;
      }
    }
    return matched != inverted_;
  }

 private:
  enum class Shortcut { none, everything, anyCharacter };
  bool inverted_;
  match::CompiledPattern compiled_;
  Shortcut shortcut_ = Shortcut::none;
};

// A format split once at its first "*": prefix, whether the old name
// follows, suffix.
struct NameFormat {
  explicit NameFormat(const char* format) : prefix(format) {
    const char* star = std::strchr(format, '*');
    hasStar = star != nullptr;
    prefixLength = hasStar ? static_cast<std::size_t>(star - format) : std::strlen(format);
    suffix = hasStar ? star + 1 : "";
    suffixLength = std::strlen(suffix);
  }
  std::size_t lengthFor(std::size_t oldLength) const {
    return prefixLength + (hasStar ? oldLength : 0) + suffixLength;
  }
  // Writes the new name (lengthFor bytes) at `out`.
  void build(NameText old, char* out) const {
    std::memcpy(out, prefix, prefixLength);
    if (!hasStar) return;
    std::memcpy(out + prefixLength, old.bytes, old.length);
    std::memcpy(out + prefixLength + old.length, suffix, suffixLength);
  }

  const char* prefix;
  std::size_t prefixLength;
  bool hasStar;
  const char* suffix;
  std::size_t suffixLength;
};

void reportName(const char* message, NameText name) {
  char text[256];
  std::memcpy(text, name.bytes, name.length);
  text[name.length] = '\0';
  platform::console_printf(platform::Stream::out, message, text);
}

// One renaming pass over one record. The record is rebuilt in a single
// sweep: the same edit as replaceName on each selected name in turn, but
// without moving the rest of the body and summing it again for every name.
// The count renamed, or -1 with the message out and the record unchanged.
long renameInRecord(Object::Record& record, const Selection& selection, const NameFormat& format,
                    std::vector<std::uint8_t>& rebuilt) {
  const std::vector<std::uint8_t>& body = record.body;
  long offset = symbol_entries::firstNameOffset(record);
  if (offset < 0) return 0;  // load refuses such records
  std::size_t at = static_cast<std::size_t>(offset);
  std::size_t copied = 0;  // body bytes before this are in `rebuilt`
  std::size_t length = record.length;
  long count = 0;
  // `rebuilt` is scratch space shared by the records of a pass; the record
  // gets a copy of exactly its new size.
  if (rebuilt.size() < body.size() + 256) rebuilt.resize(body.size() + 256);
  std::size_t used = 0;
  while (at < body.size()) {
    long size = symbol_entries::entrySize(record, at);
    if (size < 0) break;  // never read past the body
    NameText name = symbol_entries::nameText(record, at);
    bool undecided;
    bool selected = selection.selects(name, &undecided);
    if (undecided) {
      reportName("Pattern too complex to test on name '%s'\n", name);
      return -1;
    }
    if (selected) {
      std::size_t made = format.lengthFor(name.length);
      if (made > 255) {
        reportName("New name for '%s' is over 255 bytes\n", name);
        return -1;
      }
      std::size_t old = body[at];
      if (length + made > 65535u + old) {
        reportName("Renaming '%s' makes its record over 65535 bytes\n", name);
        return -1;
      }
      length = length + made - old;
      // Room for the bytes before this name, the new name and the rest.
      std::size_t needed = used + (at - copied) + 1 + made + (body.size() - at);
      if (rebuilt.size() < needed) rebuilt.resize(needed + 256);
      std::memcpy(rebuilt.data() + used, body.data() + copied, at - copied);
      used += at - copied;
      rebuilt[used++] = static_cast<std::uint8_t>(made);
      format.build(name, reinterpret_cast<char*>(rebuilt.data() + used));
      used += made;
      copied = at + 1 + old;
      ++count;
    }
    // The next entry; a new name is never tested again in this pass.
    at += static_cast<std::size_t>(size);
  }
  if (count == 0) return 0;
  std::memcpy(rebuilt.data() + used, body.data() + copied, body.size() - copied);
  used += body.size() - copied;
  record.body.assign(rebuilt.begin(), rebuilt.begin() + static_cast<long>(used));
  record.length = static_cast<std::uint16_t>(length);
  record.checksum = record.computeChecksum();
  return count;
}

}  // namespace

long ObjectFile::listSymbols(const char* pattern) {
  Selection selection(pattern);
  ConsoleBuffer out;
  long count = 0;
  for (const Record* record = first; record != nullptr; record = record->next) {
    if (!symbol_entries::isSymbolRecord(*record)) continue;
    const char* label = record->type == symbol_entries::extdef ? "EXTDEF: " : "PUBDEF: ";
    long offset = symbol_entries::firstNameOffset(*record);
    while (offset >= 0 && static_cast<std::size_t>(offset) < record->body.size()) {
      long size = symbol_entries::entrySize(*record, offset);
      if (size < 0) break;  // load refuses such records; never read past the body
      NameText name = symbol_entries::nameText(*record, offset);
      bool undecided;
      bool selected = selection.selects(name, &undecided);
      if (undecided) {
        out.flush();
        reportName("Pattern too complex to test on name '%s'\n", name);
        return -1;
      }
      if (selected) {
        out.addLine(label, name.bytes, name.length);
        ++count;
      }
      offset += size;
    }
  }
  return count;
}

long ObjectFile::renameSymbols(const char* pattern, const char* format) {
  Selection selection(pattern);
  NameFormat parts(format);
  std::vector<std::uint8_t> rebuilt;
  long total = 0;
  for (Record* record = first; record != nullptr; record = record->next) {
    if (!symbol_entries::isSymbolRecord(*record)) continue;
    long count = renameInRecord(*record, selection, parts, rebuilt);
    if (count < 0) return -1;
    total += count;
  }
  return total;
}

int ObjectFile::makeName(const char* format, const char* oldName, char* newName) {
  NameFormat parts(format);
  NameText old{oldName, std::strlen(oldName)};
  std::size_t n = parts.lengthFor(old.length);
  if (n > 255) return -1;
  parts.build(old, newName);
  newName[n] = '\0';
  return static_cast<int>(n);
}
