// An OMF object module in memory: the whole file as a chain of records in
// file order. Only EXTDEF and PUBDEF bodies are looked into; every other
// record is kept as it was read and written back unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class File;
}

class Object {
 public:
  class Record {
   public:
    // What read() gives besides a record type (0 to 255).
    static constexpr int endOfFile = -1;   // the file ended where a record would start
    static constexpr int truncated = -2;   // the file ended inside the record
    static constexpr int zeroLength = -3;  // a length field of 0: no room for the checksum
    static constexpr int readError = -4;   // the system could not read the file

    Record() = default;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Reads one record: its type, or one of the results above.
    int read(platform::File& file);
    // Queues the record for writing: 0, or -1 once a write has failed.
    int write(platform::File& file) const;
    // The checksum of the record as it now stands: the byte that makes all
    // bytes of the record add up to 0 modulo 256.
    std::uint8_t computeChecksum() const;
    // Replaces the name whose length byte is at `offset` of the body by
    // `name` (0 to 255 bytes, zero-terminated), moving the rest of the body
    // and updating length and checksum. -1, with nothing changed, when the
    // name is too long, the old name does not lie inside the body, or the
    // record would grow past 65,535.
    int replaceName(std::uint16_t offset, const char* name);
    // Links `record` after the last record of the chain that starts here.
    void append(Record* record);

    Record* next = nullptr;
    std::uint8_t type = 0;
    std::uint16_t length = 0;  // body size + 1, as in the file
    std::vector<std::uint8_t> body;
    std::uint8_t checksum = 0;
  };

  explicit Object(const char* fileName);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // What load() gives besides a record count.
  static constexpr long cannotOpen = -1;
  static constexpr long badModule = -2;  // its message is already out

  // Reads the whole file: the number of records (0 for an empty file),
  // cannotOpen, or badModule (a record cut short, a length of 0, a symbol
  // record whose entries overrun its body, a read error).
  long load();
  // Writes every record to a new file at `path` and puts it on the disk:
  // 0, or -1 when the file could not be created or written.
  int save(const char* path) const;

  std::string fileName;
  Record* first = nullptr;
};

class ObjectFile : public Object {
 public:
  explicit ObjectFile(const char* path) : Object(path) {}

  // Prints every EXTDEF and PUBDEF name that the pattern argument selects
  // (a leading "!" inverts it); gives the number printed, or -1 (message
  // out) when the matcher could not decide on a name.
  long listSymbols(const char* pattern);
  // Renames every selected name by the format; gives the number renamed,
  // or -1 (message out, the module partly edited) when a new name would be
  // over 255 bytes, a record over 65,535, or the matcher could not decide.
  long renameSymbols(const char* pattern, const char* format);
  // Builds a new name into newName (256 bytes): the format's text before
  // its first "*", the old name, the text after it; without a "*" the
  // format itself. Gives its length, or -1 when it would be over 255 bytes.
  static int makeName(const char* format, const char* oldName, char* newName);
};
