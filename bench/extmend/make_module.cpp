// Writes a large OMF module for the extmend benchmark: the usual head
// records, then EXTDEF and PUBDEF records of up to about 1 KB (as assemblers
// write them) holding the requested number of names, then MODEND.
//   make_bench_module <output> <names>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string record(unsigned char type, const std::string& body) {
  std::string r;
  std::size_t length = body.size() + 1;
  r += static_cast<char>(type);
  r += static_cast<char>(length & 0xFF);
  r += static_cast<char>(length >> 8);
  r += body;
  unsigned sum = 0;
  for (char c : r) sum += static_cast<unsigned char>(c);
  r += static_cast<char>(-sum & 0xFF);
  return r;
}

std::string name(const std::string& text) { return static_cast<char>(text.size()) + text; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <output> <names>\n", argv[0]);
    return 2;
  }
  long names = std::atol(argv[2]);
  std::string out = record(0x80, name("bench.asm"));
  out += record(0x96, name("") + name("_TEXT") + name("CODE"));
  out += record(0x98, std::string("\x28\x00\x10\x02\x03\x01", 6));  // SEGDEF
  // Half the names external, half public, each run cut into records of
  // at most 1 KB of body.
  char text[32];
  for (int pub = 0; pub < 2; ++pub) {
    std::string header = pub ? std::string("\x01\x01", 2) : std::string();
    std::string body = header;
    for (long i = pub; i < names; i += 2) {
      std::snprintf(text, sizeof text, pub ? "_public_%06ld" : "_extern_%06ld", i);
      std::string entry = name(text) + (pub ? std::string("\x34\x12\x00", 3) : std::string(1, '\0'));
      if (body.size() + entry.size() > 1024) {
        out += record(pub ? 0x90 : 0x8C, body);
        body = header;
      }
      body += entry;
    }
    if (body.size() > header.size()) out += record(pub ? 0x90 : 0x8C, body);
  }
  out += record(0x8A, std::string(1, '\0'));  // MODEND
  FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
