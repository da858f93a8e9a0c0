// OMF bytes for the tests: building records by hand and taking saved
// modules apart again, independently of the code under test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace omf_bytes {

constexpr std::uint8_t extdef = 0x8C, pubdef = 0x90, pubdef32 = 0x91;

// A whole record with the given body and a right checksum.
std::string record(std::uint8_t type, const std::string& body);
// A record with the checksum byte given as it is.
std::string recordWithChecksum(std::uint8_t type, const std::string& body, std::uint8_t checksum);
// The bytes of a literal, zero bytes included.
template <std::size_t N>
std::string raw(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}
// A name field: length byte and text.
std::string name(const std::string& text);

struct Record {
  std::size_t offset;  // in the file
  std::uint8_t type;
  std::uint16_t length;
  std::string body;
  std::uint8_t checksum;
  bool checks() const;  // all bytes add up to 0 modulo 256
};

// The records of a module file; an empty list and a test failure when the
// bytes do not divide into whole records.
std::vector<Record> records(const std::string& file);

// One EXTDEF or PUBDEF entry (either form: 0x91 has 4-byte offsets): its
// name and the bytes after it.
struct Entry {
  std::string name, rest;
};
struct SymbolBody {
  std::string header;  // PUBDEF only
  std::vector<Entry> entries;
};
SymbolBody entries(const Record& record);

// The directory of the test's module files (assembled at build time).
std::string module_path(const std::string& name);

}  // namespace omf_bytes
