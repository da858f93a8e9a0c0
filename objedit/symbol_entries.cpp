/*
 * Finds where the entries of a symbol record start, past its header, and steps through them by
 * size to tell whether they all lie inside the body.
 */
#include "objedit/symbol_entries.h"

namespace symbol_entries {

long firstNameOffset(const Object::Record& record) {
  if (record.type != pubdef) return 0;
  const std::vector<std::uint8_t>& body = record.body;
  if (body.empty()) return 0;  // no header and no names
  // A body of 00 00 34 12 gives 4; 00 00 34 is cut short and gives -1.
  if (body.size() >= 2 && body[0] == 0 && body[1] == 0)
    return body.size() >= 4 ? 4 : -1;  // group 0, segment 0, base frame
  std::size_t group = indexWidth(body, 0);
  if (group == 0) return -1;
  std::size_t segment = indexWidth(body, group);
  if (segment == 0) return -1;
  return static_cast<long>(group + segment);
}

bool entriesFit(const Object::Record& record) {
  if (!isSymbolRecord(record)) return true;
  long offset = firstNameOffset(record);
  if (offset < 0) return false;
  std::size_t at = static_cast<std::size_t>(offset);
  // A header that fills the body leaves no entries, and the record fits.
  while (at < record.body.size()) {
    long size = entrySize(record, at);
    if (size < 0) return false;
    at += static_cast<std::size_t>(size);
  }
  return true;
}

}  // namespace symbol_entries
