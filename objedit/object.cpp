// Loading a module file into one block and a chain of records, and saving
// the chain.
#include "objedit/object.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "objedit/module_block.h"

using platform::File;
using platform::Status;

Object::Object(const char* name) : fileName(name), block_(std::make_unique<ModuleBlock>()) {}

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
  // A renaming pass puts the records anew before their old place: with
  // the rewrite's room before them, most run in the block as read.
  platform::Result<std::size_t> size = file_.size();
  Status filled = size.status();
  if (size)
    filled = block_->load(file_, size.value(), use == Use::editing ? ModuleBlock::roomFor(size.value()) : 0);
  if (use == Use::reading) (void)file_.close();
  if (!filled) {
    result.outcome = filled.reason() == ENOMEM ? Outcome::outOfMemory : Outcome::cannotRead;
    return result;
  }
  const std::span<const std::uint8_t> file = block_->loaded();

  Record* last = nullptr;
  for (std::size_t at = 0;;) {
    result.offset = static_cast<unsigned long>(at);
    auto record = std::make_unique<Record>();
    Record::ReadResult read = record->read(file, at);
    if (read == Record::ReadResult::endOfFile) break;
    if (read != Record::ReadResult::record) {
      result.outcome = read == Record::ReadResult::truncated ? Outcome::truncated : Outcome::zeroLength;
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
  const Record* record = first;
  while (record != nullptr) {
    if (!block_->holds(*record)) {
      if (Status s = record->write(file); !s) return s;
      record = record->next;
      continue;
    }
    // A run of records that lie whole one after another.
    const std::uint8_t* from = record->body.data() - 3;
    const std::uint8_t* to = record->body.data() + record->length;
    for (record = record->next; record != nullptr && block_->holds(*record) && record->body.data() - 3 == to;
         record = record->next)
      to = record->body.data() + record->length;
    if (Status s = file.write(from, static_cast<std::size_t>(to - from)); !s) return s;
  }
  return file.write_status();
}
