// Loading a module file into a chain of records and saving it back.
#include <memory>

#include "objedit/object.h"
#include "objedit/symbol_entries.h"
#include "platform/console.h"
#include "platform/file.h"

using platform::console_printf;
using platform::Stream;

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

namespace {

void reportBadRecord(int result, unsigned long offset, const char* fileName) {
  switch (result) {
    case Object::Record::truncated:
      console_printf(Stream::out, "Record cut short at offset %lu of file '%s'\n", offset, fileName);
      break;
    case Object::Record::zeroLength:
      console_printf(Stream::out, "Record of length 0 at offset %lu of file '%s'\n", offset, fileName);
      break;
    case Object::Record::readError:
      console_printf(Stream::out, "Cannot read file '%s'\n", fileName);
      break;
    default:
      console_printf(Stream::out, "Broken symbol record at offset %lu of file '%s'\n", offset,
                     fileName);
      break;
  }
}

}  // namespace

long Object::load() {
  platform::File file;
  if (!file.open(fileName.c_str(), platform::File::Access::read_write)) return cannotOpen;
  Record* last = first;
  while (last != nullptr && last->next != nullptr) last = last->next;
  long count = 0;
  unsigned long offset = 0;
  for (;;) {
    auto record = std::make_unique<Record>();
    int result = record->read(file);
    if (result == Record::endOfFile) break;
    if (result < 0 || !symbol_entries::entriesFit(*record)) {
      reportBadRecord(result, offset, fileName.c_str());
      return badModule;
    }
    offset += 3ul + record->length;
    Record* added = record.release();
    if (last == nullptr) first = added;
    else last->append(added);
    last = added;
    ++count;
  }
  return count;
}

int Object::save(const char* path) const {
  platform::File file;
  if (!file.create(path)) return -1;
  bool ok = true;
  for (const Record* record = first; record != nullptr && ok; record = record->next)
    ok = record->write(file) == 0;
  ok = ok && file.flush_to_disk();
  return file.close() && ok ? 0 : -1;
}
