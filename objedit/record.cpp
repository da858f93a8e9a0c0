// One OMF record: type byte, 16-bit length (body + checksum), body, checksum.
#include <cstring>

#include "objedit/object.h"
#include "platform/file.h"

namespace {

// Reads exactly n bytes: 0, Record::truncated or Record::readError.
int readExactly(platform::File& file, void* into, std::size_t n) {
  if (n == 0) return 0;
  platform::Result<std::size_t> got = file.read(into, n);
  if (!got) return Object::Record::readError;
  return got.value() == n ? 0 : Object::Record::truncated;
}

}  // namespace

int Object::Record::read(platform::File& file) {
  if (file.at_end()) return endOfFile;
  std::uint8_t head[3];
  if (int r = readExactly(file, head, sizeof head)) return r;
  std::uint16_t size = static_cast<std::uint16_t>(head[1] | head[2] << 8);
  if (size == 0) return zeroLength;
  // Renaming may grow a symbol record: room for a quarter more spares a
  // reallocation of every record for the usual prefix or suffix.
  if (head[0] == 0x8C || head[0] == 0x90) body.reserve((size - 1u) + (size - 1u) / 4);
  body.resize(size - 1u);
  if (int r = readExactly(file, body.data(), body.size())) return r;
  std::uint8_t check;
  if (int r = readExactly(file, &check, 1)) return r;
  type = head[0];
  length = size;
  checksum = check;
  return type;
}

int Object::Record::write(platform::File& file) const {
  std::uint8_t head[3] = {type, static_cast<std::uint8_t>(length & 0xFF),
                          static_cast<std::uint8_t>(length >> 8)};
  bool ok = file.write(head, sizeof head).ok();
  if (length > 1) ok = ok && file.write(body.data(), length - 1u);
  ok = ok && file.write(&checksum, 1);
  return ok ? 0 : -1;
}

std::uint8_t Object::Record::computeChecksum() const {
  unsigned sum = type + (length & 0xFF) + (length >> 8);
  std::size_t n = length > 0 ? length - 1u : 0;
  if (n > body.size()) n = body.size();
  const std::uint8_t* bytes = body.data();
  for (std::size_t i = 0; i < n; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

int Object::Record::replaceName(std::uint16_t offset, const char* name) {
  std::size_t m = std::strlen(name);
  if (m > 255 || offset >= body.size()) return -1;
  std::size_t k = body[offset];
  std::size_t tail_at = offset + 1u + k;
  if (tail_at > body.size()) return -1;
  if (length + m > 65535u + k) return -1;
  std::size_t tail = body.size() - tail_at;
  if (m > k) {
    body.resize(body.size() + (m - k));
    std::memmove(body.data() + offset + 1 + m, body.data() + tail_at, tail);
  } else if (m < k) {
    std::memmove(body.data() + offset + 1 + m, body.data() + tail_at, tail);
    body.resize(body.size() - (k - m));
  }
  length = static_cast<std::uint16_t>(length + m - k);
  body[offset] = static_cast<std::uint8_t>(m);
  std::memcpy(body.data() + offset + 1, name, m);
  checksum = computeChecksum();
  return 0;
}

void Object::Record::append(Record* record) {
  Record* last = this;
  while (last->next != nullptr) last = last->next;
  last->next = record;
}
