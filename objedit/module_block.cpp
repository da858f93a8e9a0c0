/*
 * Keeps a module's records packed in one block and rewrites them from front to back. A Rewrite
 * first gathers the records at the block's end; keep() and replace() then lay each one at next_,
 * which must not run into records still to be put. When it would, repack() moves everything to a
 * larger block with a wider gap between the two groups. Calls follow chain order, once status() is
 * good.
 */
#include "objedit/module_block.h"

#include <cerrno>
#include <cstring>

namespace {

using Record = Object::Record;

// The length counts the body and the checksum but not the 3 bytes before them: a 5-byte body has
// length 6 and takes 9 bytes.
std::size_t wholeSize(const Record& record) { return 3u + record.length; }

// The record's view moved to the same bytes at `at`.
void viewAt(Record& record, const std::uint8_t* at) { record.body = {at + 3, record.body.size()}; }

// Writes the record's type and length at `at`, and its checksum after the
// body that follows them there.
void writeFields(const Record& record, std::uint8_t* at) {
  at[0] = record.type;
  at[1] = static_cast<std::uint8_t>(record.length & 0xFF);
  at[2] = static_cast<std::uint8_t>(record.length >> 8);
  at[3 + record.body.size()] = record.checksum;
}

}  // namespace

platform::Status ModuleBlock::load(platform::File& file, std::size_t size, std::size_t room) {
  if (platform::Status s = block_.allocate(room + size); !s) return s;
  platform::Result<std::size_t> read = file.read_all(block_.data() + room, size);
  if (!read) return read.status();
  room_ = room;
  size_ = read.value();  // a file that shrank meanwhile gives what was read
  return platform::Status();
}

bool ModuleBlock::holds(const Record& record) const {
  const auto at = reinterpret_cast<std::uintptr_t>(record.body.data());
  const auto base = reinterpret_cast<std::uintptr_t>(block_.data());
  if (at < base + 3 || at + record.length > base + block_.size() || record.body.size() + 1 != record.length)
    return false;
  // The bytes around the body may be read only now that the test above has placed them inside the
  // block.
  const std::uint8_t* bytes = record.body.data();
  return bytes[-3] == record.type && bytes[-2] == (record.length & 0xFF) &&
         bytes[-1] == (record.length >> 8) && bytes[record.body.size()] == record.checksum;
}

bool ModuleBlock::runOf(const Record* first, std::size_t* from, std::size_t* to) const {
  if (first == nullptr) {
    *from = *to = block_.size();
    return true;
  }
  if (!holds(*first)) return false;
  const std::uint8_t* start = first->body.data() - 3;
  const std::uint8_t* end = start;
  for (const Record* r = first; r != nullptr; r = r->next) {
    // Each record must begin where the one before it ended; a gap or a different order means there
    // is no single run.
    if (!holds(*r) || r->body.data() - 3 != end) return false;
    end += wholeSize(*r);
  }
  *from = static_cast<std::size_t>(start - block_.data());
  *to = static_cast<std::size_t>(end - block_.data());
  return true;
}

platform::Status ModuleBlock::repack(Record* first, Record* from, std::size_t kept, std::size_t size) {
  platform::MemoryBlock fresh;
  if (platform::Status s = fresh.allocate(size); !s) return s;
  std::memcpy(fresh.data(), block_.data(), kept);
  // The bytes of these records came over with the copy above, so only their views move, each
  // keeping its offset.
  for (Record* r = first; r != from; r = r->next)
    viewAt(*r, fresh.data() + (r->body.data() - 3 - block_.data()));
  std::size_t rest = 0;
  for (const Record* r = from; r != nullptr; r = r->next) rest += wholeSize(*r);
  std::uint8_t* at = fresh.data() + fresh.size() - rest;
  for (Record* r = from; r != nullptr; r = r->next) {
    // A body may lie outside the old block, so each record is put together from its fields instead
    // of being copied whole.
    if (!r->body.empty()) std::memcpy(at + 3, r->body.data(), r->body.size());
    writeFields(*r, at);
    viewAt(*r, at);
    at += wholeSize(*r);
  }
  // Swapped last, because the loops above still read bodies and offsets from the old block.
  block_.swap(fresh);
  return platform::Status();
}

ModuleBlock::Rewrite::Rewrite(ModuleBlock& block, Record* first) : block_(block), first_(first) {
  std::size_t total = 0;
  for (const Record* r = first; r != nullptr; r = r->next) total += wholeSize(*r);
  const std::size_t room = roomFor(total);
  std::size_t from, to;
  platform::MemoryBlock& memory = block_.block_;
  // The block is reused only if enough room is left: records of 8000 bytes ask for 2000 + 4096 =
  // 6096 more, so a block of at least 14096.
  if (block_.runOf(first, &from, &to) && memory.size() - total >= room) {
    const std::size_t top = memory.size() - total;
    if (from != top) {
      std::memmove(memory.data() + top, memory.data() + from, total);
      for (Record* r = first; r != nullptr; r = r->next)
        viewAt(*r, memory.data() + top + (r->body.data() - 3 - (memory.data() + from)));
    }
  } else {
    made_ = block_.repack(first, first, 0, total + room);
  }
}

platform::Status ModuleBlock::Rewrite::makeRoom(Record& record, std::size_t size) {
  platform::MemoryBlock& memory = block_.block_;
  const std::size_t end = static_cast<std::size_t>(record.body.data() + record.length - memory.data());
  // The record's own old bytes count as free: with next_ at 100 and the record at 300 to 350, up
  // to 250 bytes fit.
  if (next_ + size <= end) return platform::Status();
  std::size_t rest = 0;  // the records not yet put, this one included
  for (const Record* r = &record; r != nullptr; r = r->next) rest += wholeSize(*r);
  const std::size_t needed = next_ + size + rest;
  return block_.repack(first_, &record, next_, needed + needed / 4 + 4096);
}

platform::Status ModuleBlock::Rewrite::keep(Record& record) {
  const std::size_t size = wholeSize(record);
  if (platform::Status s = makeRoom(record, size); !s) return s;
  // Worked out after makeRoom, which may have changed the block and moved the record.
  std::uint8_t* at = block_.block_.data() + next_;
  if (at != record.body.data() - 3) {
    std::memmove(at, record.body.data() - 3, size);
    viewAt(record, at);
  }
  next_ += size;
  return platform::Status();
}

platform::Status ModuleBlock::Rewrite::replace(Record& record, std::span<const std::uint8_t> body) {
  const std::size_t size = 3 + body.size() + 1;
  if (platform::Status s = makeRoom(record, size); !s) return s;
  std::uint8_t* at = block_.block_.data() + next_;
  std::uint8_t* into = at + 3;
  std::memcpy(into, body.data(), body.size());
  // Comes before writeFields, which takes the length and checksum from the record.
  record.setBody({into, body.size()});
  writeFields(record, at);
  next_ += size;
  return platform::Status();
}
