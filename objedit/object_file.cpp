// The listing and renaming passes over the names of EXTDEF and PUBDEF
// records, and the building of new names.
#include <cstring>

#include "objedit/console_buffer.h"
#include "objedit/module_block.h"
#include "objedit/name_format.h"
#include "objedit/name_rewrite.h"
#include "objedit/object.h"
#include "objedit/selection.h"
#include "objedit/symbol_names.h"

using symbol_names::SymbolName;

namespace {

using PassResult = ObjectFile::PassResult;

// A pass that stops at the name text of n bytes at `name` for `why`, after
// `count` names.
PassResult stopped(PassResult::Outcome why, const char* name, std::size_t n, long count) {
  PassResult result;
  result.outcome = why;
  result.count = count;
  std::memcpy(result.name, name, n);
  result.name[n] = '\0';
  return result;
}

PassResult brokenAt(unsigned long offset, long count) {
  PassResult result;
  result.outcome = PassResult::Outcome::brokenSymbols;
  result.count = count;
  result.offset = offset;
  return result;
}

PassResult outOfMemory(long count) {
  PassResult result;
  result.outcome = PassResult::Outcome::outOfMemory;
  result.count = count;
  return result;
}

}  // namespace

ObjectFile::PassResult ObjectFile::checkSymbols() {
  if (namesChecked_) return PassResult();
  // No pass has gone through the records yet, so their lengths add up to
  // their offsets in the file.
  unsigned long offset = 0;
  for (const Record* record = first; record != nullptr; record = record->next) {
    if (!symbol_names::namesFit(*record)) return brokenAt(offset, 0);
    offset += 3u + record->length;
  }
  namesChecked_ = true;
  return PassResult();
}

ObjectFile::PassResult ObjectFile::listSymbols(const char* pattern) {
  if (PassResult checked = checkSymbols(); !checked.ok()) return checked;
  const Selection selection(pattern);
  ConsoleBuffer out;
  PassResult result;
  for (const Record* record = first; record != nullptr; record = record->next) {
    const char* label = record->type == symbol_names::extdef ? "EXTDEF: " : "PUBDEF: ";
    for (const SymbolName& name : symbol_names::names(*record)) {
      const std::size_t n = name.textLength();
      switch (selection.test(name.text, n)) {
        case Selection::Verdict::selected:
          out.addLine(label, name.text, n);
          ++result.count;
          break;
        case Selection::Verdict::passed:
          break;
        case Selection::Verdict::undecided:
          return stopped(PassResult::Outcome::undecided, name.text, n, result.count);
      }
    }
  }
  return result;
}

ObjectFile::PassResult ObjectFile::renameSymbols(const char* pattern, const char* format) {
  const Selection selection(pattern);
  const NameFormat parts(format);
  std::vector<std::uint8_t> scratch;  // shared by the records of the pass
  ModuleBlock::Rewrite module(*block_, first);
  if (!module.status()) return outOfMemory(0);
  // The offset of the record in the file, while the records are checked:
  // the first pass walks every name anyway.
  long count = 0;
  unsigned long offset = 0;
  for (Record* record = first; record != nullptr; record = record->next) {
    NameRewrite rewrite(*record, scratch);
    // The walk reads the body as it was; a new name is never tested again
    // in this pass.
    symbol_names::Names names(*record);
    for (const SymbolName& name : names) {
      const std::size_t n = name.textLength();
      switch (selection.test(name.text, n)) {
        case Selection::Verdict::selected: {
          const std::size_t made = parts.lengthFor(n);
          if (made > 255) return stopped(PassResult::Outcome::nameTooLong, name.text, n, count);
          char* into = rewrite.replace(name.offset, made);
          if (into == nullptr) return stopped(PassResult::Outcome::recordTooLong, name.text, n, count);
          parts.build(name.text, n, name.room, into);
          ++count;
          break;
        }
        case Selection::Verdict::passed:
          break;
        case Selection::Verdict::undecided:
          return stopped(PassResult::Outcome::undecided, name.text, n, count);
      }
    }
    if (names.broken()) return brokenAt(offset, count);
    offset += 3u + record->length;
    const platform::Status put =
        rewrite.replaced() ? module.replace(*record, rewrite.finish()) : module.keep(*record);
    if (!put) return outOfMemory(count);
  }
  namesChecked_ = true;
  PassResult result;
  result.count = count;
  return result;
}

int ObjectFile::makeName(const char* format, const char* oldName, char* newName) {
  const NameFormat parts(format);
  const std::size_t old = std::strlen(oldName);
  const std::size_t n = parts.lengthFor(old);
  if (n > 255) return -1;
  char built[255 + copyAheadSlack];
  parts.build(oldName, old, old, built);  // the old name's own bytes alone are read
  std::memcpy(newName, built, n);
  newName[n] = '\0';
  return static_cast<int>(n);
}
