/*
 * Finds, in the raw bytes, the next offset where a match may begin. next() settles anchored
 * patterns and those that can start at any byte itself, and otherwise passes over what scan()
 * finds inside a character; mayStartAt() applies the same facts to one offset.
 */
#include "match/start_scan.h"

#include <cstring>

namespace match {

std::size_t StartScan::next(std::size_t from, bool runFound) {
  const std::size_t end = text_.end();
  if (from > end || (facts_.anchored && from != 0)) return kNone;
  if (facts_.anchored) return 0;
  if (facts_.emptyAnywhere || facts_.anyByte) {
    if (from < end) return from;
    return facts_.emptyAnywhere || facts_.emptyAtEnd ? end : kNone;
  }
  // runFound spares only the first scan; after a rejected offset the loop searches again from the
  // next byte.
  for (;;) {
    std::size_t at = runFound ? from : scan(from);
    runFound = false;
    if (at >= end) return facts_.emptyAtEnd ? end : kNone;
    if (text_.startsCharacter(at)) return at;
    from = at + 1;  // a second byte
  }
}

bool StartScan::mayStartAt(std::size_t at) const {
  if (facts_.anchored) return at == 0;
  if (facts_.emptyAnywhere) return true;
  if (at == text_.end()) return facts_.emptyAtEnd;
  return facts_.anyByte || facts_.firstBytes.has(text_.bytes()[at]);
}

std::size_t StartScan::scan(std::size_t from) const {
  const unsigned char* bytes = text_.bytes();
  const std::size_t end = text_.end();
  if (facts_.runAtStart) return findRun(words_, facts_.runs[0], bytes, from, end);
  if (facts_.onlyFirstByte >= 0) {
    if (from >= end) return end;
    const void* hit = std::memchr(bytes + from, facts_.onlyFirstByte, end - from);
    // A miss becomes the end offset, which next() tests for.
    return hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes) : end;
  }
  while (from < end && !facts_.firstBytes.has(bytes[from])) ++from;
  return from;
}

}  // namespace match
