// The memory of a module: one block that holds its records whole (type,
// length, body, checksum) one after another, as in the file, with room
// before them. A renaming pass puts every record anew from the block's
// start, each in turn, over bytes it has already read, so an edit costs no
// memory of its own and the module stays one run of bytes that is written
// out at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "objedit/object.h"
#include "platform/file.h"

class ModuleBlock {
 public:
  // The room a rewrite keeps before records of `size` bytes in all: names
  // can grow by a quarter of the module before the block has to grow.
  static std::size_t roomFor(std::size_t size) { return size / 4 + 4096; }

  // Reads the open file of `size` bytes (at its start) into a new block,
  // after `room` bytes. ENOMEM when the memory is not there.
  platform::Status load(platform::File& file, std::size_t size, std::size_t room);
  // The file as loaded, until the first rewrite.
  std::span<const std::uint8_t> loaded() const { return {block_.data() + room_, size_}; }

  // Whether the record lies whole in the block: its bytes there are its
  // fields, so it can be written out with its neighbours at once.
  bool holds(const Object::Record& record) const;

  // A rewrite of the module: the records are put again, in chain order,
  // from the block's start.
  class Rewrite {
   public:
    // Makes every record lie whole in the block, one after another at its
    // end, with at least roomFor their size before them; status() tells
    // whether the memory for that was there.
    Rewrite(ModuleBlock& block, Object::Record* first);
    platform::Status status() const { return made_; }
    // Puts the next record of the chain as it is, or with a new body (which
    // must not lie in the block) and the length and checksum to match.
    // ENOMEM when a larger block was needed and the memory is not there:
    // the records then stay as they were put so far.
    platform::Status keep(Object::Record& record);
    platform::Status replace(Object::Record& record, std::span<const std::uint8_t> body);

   private:
    // Room for the `size` bytes of the record at the place of the next one,
    // overwriting no record not yet put: when the records put have grown
    // past the room, a larger block.
    platform::Status makeRoom(Object::Record& record, std::size_t size);

    ModuleBlock& block_;
    platform::Status made_;
    Object::Record* first_;
    std::size_t next_ = 0;  // offset in the block of the next record's place
  };

 private:
  // Where the records lie when they lie whole in the block one after
  // another: the offsets of their first and past their last byte.
  bool runOf(const Object::Record* first, std::size_t* from, std::size_t* to) const;
  // Gives the records their places in a new block of `size` bytes: the
  // first `kept` bytes of the old block, which hold the records from
  // `first` up to `from`, at its start, and the records from `from` on at
  // its end. ENOMEM, with nothing changed, when the memory is not there.
  platform::Status repack(Object::Record* first, Object::Record* from, std::size_t kept, std::size_t size);

  platform::MemoryBlock block_;
  std::size_t room_ = 0, size_ = 0;  // of the file as loaded
};
