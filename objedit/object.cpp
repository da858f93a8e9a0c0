// Loading a module file into one block and a chain of records, and saving
// the chain.
#include "objedit/object.h"

#include <new>

#include "objedit/symbol_names.h"

using platform::File;
using platform::Status;

Object::Object(const char* name) : fileName(name) {}

Object::~Object() {
  // Iteratively: a module may hold far more records than the stack could
  // unwind recursively.
  while (first != nullptr) {
    Record* next = first->next;
    delete first;
    first = next;
  }
}

Status Object::openFile(Use use) {
  for (;;) {
    if (Status s = file_.open(fileName.c_str(), File::Access::read_write); !s) return s;
    if (use == Use::reading) return Status();
    if (Status s = file_.lock(File::Wait::yes); !s) return s;
    // The run we waited for may have put a new module under the name: then
    // that one is the module to edit.
    platform::Result<bool> named = file_.is_named(fileName.c_str());
    if (!named) return named.status();
    if (named.value()) return Status();
    (void)file_.close();
  }
}

Object::LoadResult Object::load(Use use) {
  using Outcome = LoadResult::Outcome;
  LoadResult result;
  if (!openFile(use)) {
    (void)file_.close();
    result.outcome = Outcome::cannotOpen;
    return result;
  }
  platform::Result<std::size_t> size = file_.size();
  std::size_t got = 0;
  if (size) {
    // Not value-initialised: every byte is read over at once.
    bytes_.reset(new std::uint8_t[size.value()]);
    platform::Result<std::size_t> read = file_.read_all(bytes_.get(), size.value());
    got = read.value();
    if (!read) size = read.status();
  }
  if (use == Use::reading) (void)file_.close();
  if (!size) {
    result.outcome = Outcome::cannotRead;
    return result;
  }
  // A file that shrank while it was read holds what was read.
  const std::span<const std::uint8_t> file(bytes_.get(), got);

  Record* last = nullptr;
  for (std::size_t at = 0;;) {
    result.offset = at;
    auto record = std::make_unique<Record>();
    Record::ReadResult read = record->read(file, at);
    if (read == Record::ReadResult::endOfFile) break;
    if (read != Record::ReadResult::record) {
      result.outcome = read == Record::ReadResult::truncated ? Outcome::truncated : Outcome::zeroLength;
      return result;
    }
    if (!symbol_names::namesFit(*record)) {
      result.outcome = Outcome::brokenSymbols;
      return result;
    }
    Record* added = record.release();
    if (last == nullptr) first = added;
    else last->next = added;
    last = added;
    ++result.records;
  }
  result.offset = 0;
  return result;
}

Status Object::save(File& file) const {
  for (const Record* record = first; record != nullptr; record = record->next) {
    if (Status s = record->write(file); !s) return s;
  }
  return file.write_status();
}
