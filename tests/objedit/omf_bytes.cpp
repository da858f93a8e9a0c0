/*
 * Builds OMF records from a type and a body, and splits a module back into records and symbol
 * records into names. Lengths drive the way back: records steps through the file by each length
 * field, entries through one body by each name's length byte. Bytes are cast to unsigned before
 * arithmetic, since a signed char would make 0x80 negative.
 */
#include "tests/objedit/omf_bytes.h"

#include <gtest/gtest.h>

namespace omf_bytes {

std::string recordWithChecksum(std::uint8_t type, const std::string& body, std::uint8_t checksum) {
  std::size_t length = body.size() + 1;
  std::string r;
  r += static_cast<char>(type);
  r += static_cast<char>(length & 0xFF);
  r += static_cast<char>(length >> 8);
  r += body;
  r += static_cast<char>(checksum);
  return r;
}

std::string record(std::uint8_t type, const std::string& body) {
  std::string r = recordWithChecksum(type, body, 0);
  unsigned sum = 0;
  for (char c : r) sum += static_cast<unsigned char>(c);
  // The zero placeholder adds nothing to the sum: 80 03 00 01 61 sums to E5, so the last byte
  // becomes 1B.
  r.back() = static_cast<char>(-sum & 0xFF);
  return r;
}

std::string name(const std::string& text) { return static_cast<char>(text.size()) + text; }

bool Record::checks() const {
  unsigned sum = type + (length & 0xFF) + (length >> 8) + checksum;
  for (char c : body) sum += static_cast<unsigned char>(c);
  return (sum & 0xFF) == 0;
}

std::vector<Record> records(const std::string& file) {
  std::vector<Record> out;
  std::size_t at = 0;
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(file[i]); };
  while (at < file.size()) {
    if (at + 3 > file.size()) break;
    std::uint16_t length = static_cast<std::uint16_t>(byte(at + 1) | byte(at + 2) << 8);
    // The length counts the checksum byte, so 0 would make length - 1 wrap; breaking leaves at
    // short of the end, which is reported below.
    if (length == 0 || at + 3 + length > file.size()) break;
    out.push_back({at, byte(at), length, file.substr(at + 3, length - 1u), byte(at + 2 + length)});
    at += 3u + length;
  }
  if (at != file.size()) {
    ADD_FAILURE() << "module does not divide into records at offset " << at;
    out.clear();
  }
  return out;
}

SymbolBody entries(const Record& record) {
  SymbolBody result;
  const std::string& b = record.body;
  std::size_t at = 0;
  auto index = [&](std::size_t i) { return (static_cast<unsigned char>(b[i]) & 0x80) ? 2u : 1u; };
  const bool is_public = record.type == pubdef || record.type == pubdef32;
  if (is_public && !b.empty()) {
    // Two zero indexes are followed by a 2-byte frame number; otherwise the header is two indexes
    // of 1 or 2 bytes, so 81 02 03 gives 3.
    at = (b.size() >= 2 && b[0] == 0 && b[1] == 0) ? 4 : index(0) + index(index(0));
    result.header = b.substr(0, at);
  }
  while (at < b.size()) {
    std::size_t n = static_cast<unsigned char>(b[at]);
    std::size_t rest_at = at + 1 + n;
    std::size_t end = rest_at + (record.type == pubdef ? 2 : record.type == pubdef32 ? 4 : 0);
    // A type index closes the entry: 05 _puts 00 in an EXTDEF has rest_at 6 and end 7.
    end += index(end);
    result.entries.push_back({b.substr(at + 1, n), b.substr(rest_at, end - rest_at)});
    at = end;
  }
  return result;
}

std::string module_path(const std::string& name) { return std::string(OBJEDIT_MODULES) + "/" + name; }

}  // namespace omf_bytes
