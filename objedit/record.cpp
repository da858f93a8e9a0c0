// One OMF record: type byte, 16-bit length (body + checksum), body, checksum.
#include <cstring>

#include "objedit/name_rewrite.h"
#include "objedit/object.h"

Object::Record::ReadResult Object::Record::read(std::span<const std::uint8_t> file, std::size_t& at) {
  if (at >= file.size()) return ReadResult::endOfFile;
  const std::size_t left = file.size() - at;
  if (left < 3) return ReadResult::truncated;
  const std::uint8_t* head = file.data() + at;
  const std::uint16_t size = static_cast<std::uint16_t>(head[1] | head[2] << 8);
  if (size == 0) return ReadResult::zeroLength;
  // left is at least 3 here, so the subtraction cannot wrap.
  if (left - 3 < size) return ReadResult::truncated;
  type = head[0];
  length = size;
  // With size 5 the body is the 4 bytes from at + 3, the checksum is head[7], and the next record
  // starts at at + 8.
  body = file.subspan(at + 3, size - 1u);
  checksum = head[2 + size];
  at += 3u + size;
  return ReadResult::record;
}

platform::Status Object::Record::write(platform::File& file) const {
  // The length goes out low byte first, as read takes it in, whatever the machine's own byte
  // order.
  const std::uint8_t head[3] = {type, static_cast<std::uint8_t>(length & 0xFF),
                                static_cast<std::uint8_t>(length >> 8)};
  if (platform::Status s = file.write(head, sizeof head); !s) return s;
  if (!body.empty()) {
    if (platform::Status s = file.write(body.data(), body.size()); !s) return s;
  }
  return file.write(&checksum, 1);
}

std::uint8_t Object::Record::computeChecksum() const {
  // Only the sum's low byte counts: added up in bytes, sixteen or more at a
  // time where the compiler has vectors.
  std::uint8_t sum = static_cast<std::uint8_t>(type + (length & 0xFF) + (length >> 8));
  for (std::uint8_t byte : body) sum = static_cast<std::uint8_t>(sum + byte);
  // The cast turns 0x100 back into 0 when the sum is 0; a sum of 0xF0 gives 0x10.
  return static_cast<std::uint8_t>(0x100 - sum);
}

int Object::Record::replaceName(std::uint16_t offset, const char* name) {
  const std::size_t m = std::strlen(name);
  // The offset is tested before body[offset] is read; a name may end exactly at the body's end.
  if (m > 255 || offset >= body.size() || offset + 1u + body[offset] > body.size()) return -1;
  std::vector<std::uint8_t> scratch;
  NameRewrite rewrite(*this, scratch);
  char* into = rewrite.replace(offset, m);
  if (into == nullptr) return -1;
  std::memcpy(into, name, m);
  std::span<const std::uint8_t> rebuilt = rewrite.finish();
  // The body may already be a view of ownBody_ from an earlier edit, so it is overwritten only
  // once the rewrite has read it all; the local scratch could not back the view after the return.
  ownBody_.assign(rebuilt.begin(), rebuilt.end());
  setBody(ownBody_);
  return 0;
}

void Object::Record::setBody(std::span<const std::uint8_t> bytes) {
  body = bytes;
  length = static_cast<std::uint16_t>(bytes.size() + 1);
  // Comes last, since the sum takes in the new length and body.
  checksum = computeChecksum();
}
