#include "objedit/symbol_entries.h"

#include <cstring>

namespace symbol_entries {

namespace {

// Width of the index at `at`, or 0 when it does not fit the body.
std::size_t indexWidth(const std::vector<std::uint8_t>& body, std::size_t at) {
  if (at >= body.size()) return 0;
  std::size_t width = (body[at] & 0x80) ? 2 : 1;
  return at + width <= body.size() ? width : 0;
}

}  // namespace

long firstNameOffset(const Object::Record& record) {
  if (record.type != pubdef) return 0;
  const std::vector<std::uint8_t>& body = record.body;
  if (body.empty()) return 0;  // no header and no names
  if (body.size() >= 2 && body[0] == 0 && body[1] == 0)
    return body.size() >= 4 ? 4 : -1;  // group 0, segment 0, base frame
  std::size_t group = indexWidth(body, 0);
  if (group == 0) return -1;
  std::size_t segment = indexWidth(body, group);
  if (segment == 0) return -1;
  return static_cast<long>(group + segment);
}

long entrySize(const Object::Record& record, std::size_t offset) {
  const std::vector<std::uint8_t>& body = record.body;
  if (offset >= body.size()) return -1;
  std::size_t at = offset + 1 + body[offset];
  if (record.type == pubdef) at += 2;
  std::size_t type = indexWidth(body, at);
  if (type == 0) return -1;
  return static_cast<long>(at + type - offset);
}

bool entriesFit(const Object::Record& record) {
  if (!isSymbolRecord(record)) return true;
  long offset = firstNameOffset(record);
  if (offset < 0) return false;
  std::size_t at = static_cast<std::size_t>(offset);
  while (at < record.body.size()) {
    long size = entrySize(record, at);
    if (size < 0) return false;
    at += static_cast<std::size_t>(size);
  }
  return true;
}

void nameText(const Object::Record& record, std::size_t offset, char* text) {
  std::size_t n = record.body[offset];
  std::memcpy(text, record.body.data() + offset + 1, n);
  text[n] = '\0';
}

}  // namespace symbol_entries
