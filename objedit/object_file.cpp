// The listing and renaming passes over the names of EXTDEF and PUBDEF
// records, and the building of new names.
#include <cstring>

#include "objedit/console_buffer.h"
#include "objedit/name_format.h"
#include "objedit/name_rewrite.h"
#include "objedit/object.h"
#include "objedit/selection.h"
#include "objedit/symbol_names.h"

using symbol_names::SymbolName;

namespace {

using PassResult = ObjectFile::PassResult;

// A pass that stops at `name` for `why`, after `count` names.
PassResult stopped(PassResult::Outcome why, const SymbolName& name, long count) {
  PassResult result;
  result.outcome = why;
  result.count = count;
  std::memcpy(result.name, name.text, name.textLength);
  result.name[name.textLength] = '\0';
  return result;
}

}  // namespace

ObjectFile::PassResult ObjectFile::listSymbols(const char* pattern) {
  const Selection selection(pattern);
  ConsoleBuffer out;
  PassResult result;
  for (const Record* record = first; record != nullptr; record = record->next) {
    const char* label = record->type == symbol_names::extdef ? "EXTDEF: " : "PUBDEF: ";
    for (const SymbolName& name : symbol_names::names(*record)) {
      switch (selection.test(name.text, name.textLength)) {
        case Selection::Verdict::selected:
          out.addLine(label, name.text, name.textLength);
          ++result.count;
          break;
        case Selection::Verdict::passed:
          break;
        case Selection::Verdict::undecided:
          return stopped(PassResult::Outcome::undecided, name, result.count);
      }
    }
  }
  return result;
}

ObjectFile::PassResult ObjectFile::renameSymbols(const char* pattern, const char* format) {
  const Selection selection(pattern);
  const NameFormat parts(format);
  PassResult result;
  for (Record* record = first; record != nullptr; record = record->next) {
    NameRewrite rewrite(*record);
    // The walk reads the body as it was; a new name is never tested again
    // in this pass.
    for (const SymbolName& name : symbol_names::names(*record)) {
      switch (selection.test(name.text, name.textLength)) {
        case Selection::Verdict::selected: {
          const std::size_t made = parts.lengthFor(name.textLength);
          if (made > 255) return stopped(PassResult::Outcome::nameTooLong, name, result.count);
          char* into = rewrite.replace(name.offset, made);
          if (into == nullptr) return stopped(PassResult::Outcome::recordTooLong, name, result.count);
          parts.build(name.text, name.textLength, into);
          ++result.count;
          break;
        }
        case Selection::Verdict::passed:
          break;
        case Selection::Verdict::undecided:
          return stopped(PassResult::Outcome::undecided, name, result.count);
      }
    }
    rewrite.finish(*record);
  }
  return result;
}

int ObjectFile::makeName(const char* format, const char* oldName, char* newName) {
  const NameFormat parts(format);
  const std::size_t old = std::strlen(oldName);
  const std::size_t n = parts.lengthFor(old);
  if (n > 255) return -1;
  parts.build(oldName, old, newName);
  newName[n] = '\0';
  return static_cast<int>(n);
}
