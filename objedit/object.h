// An OMF object module in memory: the whole file read into one block, and
// a chain of records in file order whose bodies are views into that block
// (see module_block.h). Only EXTDEF and PUBDEF bodies are looked into;
// every other record is kept as it was read and written back unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"

class ModuleBlock;

class Object {
 public:
  class Record {
   public:
    // What read() found where a record should start.
    enum class ReadResult {
      record,      // a whole record, read
      endOfFile,   // the file ended where a record would start
      truncated,   // the file ended inside the record
      zeroLength,  // a length field of 0: no room for the checksum
    };

    Record() = default;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Reads the record that starts at `at` of a module file's bytes, which
    // must outlive the record: its body is a view into them. On a record
    // `at` moves past it; otherwise nothing changes.
    ReadResult read(std::span<const std::uint8_t> file, std::size_t& at);
    // Queues the record for writing to the open file.
    platform::Status write(platform::File& file) const;
    // The checksum of the record as it now stands: the byte that makes all
    // bytes of the record add up to 0 modulo 256.
    std::uint8_t computeChecksum() const;
    // Replaces the name whose length byte is at `offset` of a symbol
    // record's body by `name` (0 to 255 bytes, zero-terminated), moving the
    // rest of the body and updating length and checksum. -1, with nothing
    // changed, when the name is too long, the old name does not lie inside
    // the body, or the record would grow past 65,535.
    int replaceName(std::uint16_t offset, const char* name);
    // Makes `bytes`, which must outlive the record, its body, with the
    // length and checksum to match.
    void setBody(std::span<const std::uint8_t> bytes);

    Record* next = nullptr;
    std::uint8_t type = 0;
    std::uint16_t length = 0;  // body size + 1, as in the file
    std::span<const std::uint8_t> body;
    std::uint8_t checksum = 0;

   private:
    std::vector<std::uint8_t> ownBody_;  // the body once replaceName edited it
  };

  // What load() found, and where.
  struct LoadResult {
    enum class Outcome {
      loaded,
      cannotOpen,     // missing, read-only, not a file, or its lock not had
      cannotRead,     // the system could not read it
      truncated,      // the file ends inside the record at `offset`
      zeroLength,     // the record at `offset` has a length field of 0
      outOfMemory,    // no memory for the module's block
    };
    Outcome outcome = Outcome::loaded;
    long records = 0;           // records loaded
    unsigned long offset = 0;   // of the faulty record in the file
    bool ok() const { return outcome == Outcome::loaded; }
  };

  // How load() holds the file: only while it reads it, or from the load to
  // the end of the module's life, with the file's lock taken, so that runs
  // that edit one module take turns.
  enum class Use { reading, editing };

  explicit Object(const char* fileName);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Reads the whole file into the module, record by record. For editing it
  // first waits for the lock of the file, and when the name has meanwhile
  // been given to another file (the module another run wrote) it opens and
  // locks that one. The names inside symbol records are checked by the
  // passes, which walk them anyway.
  LoadResult load(Use use = Use::reading);
  // Queues every record, in chain order, for writing to the open file:
  // records that lie one after another in the module's block at once.
  platform::Status save(platform::File& file) const;
  // Lets go of the file, and so of its lock, before the module's end.
  void release() { (void)file_.close(); }

  std::string fileName;
  Record* first = nullptr;

 protected:
  std::unique_ptr<ModuleBlock> block_;  // where the records lie
  bool namesChecked_ = false;           // every symbol record's entries lie inside its body

 private:
  platform::Status openFile(Use use);

  platform::File file_;  // open, and locked, while the module is edited
};

class ObjectFile : public Object {
 public:
  explicit ObjectFile(const char* path) : Object(path) {}

  // What a pass did: the names it listed or renamed, or why it stopped.
  struct PassResult {
    enum class Outcome {
      done,
      undecided,      // the matcher could not decide on `name`
      nameTooLong,    // the new name for `name` would be over 255 bytes
      recordTooLong,  // renaming `name` would make its record over 65,535
      brokenSymbols,  // the symbol record at `offset` of the file overruns its body
      outOfMemory,    // no memory for the module's block to grow
    };
    Outcome outcome = Outcome::done;
    long count = 0;
    char name[256] = {};      // the name text the pass stopped at
    unsigned long offset = 0;  // of the broken record
    bool ok() const { return outcome == Outcome::done; }
  };

  // Checks that the header and every entry of each symbol record lie
  // inside its body (once: later calls find it done). Renaming passes check
  // as they go; a listing, which prints as it goes, checks first.
  PassResult checkSymbols();
  // Prints every EXTDEF and PUBDEF name that the pattern argument selects
  // (a leading "!" inverts it), in file order.
  PassResult listSymbols(const char* pattern);
  // Renames every selected name by the format. A pass that stops leaves
  // the module partly edited.
  PassResult renameSymbols(const char* pattern, const char* format);
  // Builds a new name into newName (256 bytes): the format's text before
  // its first "*", the old name, the text after it; without a "*" the
  // format itself. Gives its length, or -1 when it would be over 255 bytes.
  static int makeName(const char* format, const char* oldName, char* newName);
};
