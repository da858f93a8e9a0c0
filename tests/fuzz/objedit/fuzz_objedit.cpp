// Any file as an object module: loaded, listed, renamed with a few formats,
// saved and loaded again. Every record that the passes changed must check;
// every other record must come back exactly as it was read.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "match/pattern_match.h"
#include "objedit/module_paths.h"
#include "objedit/object.h"
#include "objedit/symbol_names.h"

namespace {

std::string scratch;

struct Kept {
  std::uint8_t type;
  std::uint16_t length;
  std::vector<std::uint8_t> body;
  std::uint8_t checksum;
};

std::vector<std::uint8_t> bodyOf(const Object::Record& r) { return {r.body.begin(), r.body.end()}; }

bool save(const Object& module, const std::string& path) {
  platform::File file;
  if (!file.create(path.c_str())) return false;
  bool written = module.save(file).ok();
  return file.close().ok() && written;
}

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_objedit: %s\n", what);
    abort();
  }
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  check(f != nullptr, "cannot write the input file");
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// The argument derivation must stay inside its 128-byte paths.
void fuzzPaths(const std::uint8_t* data, std::size_t size) {
  std::string argument(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
  argument = argument.c_str();  // up to the first zero, as an argument is
  char objectPath[module_paths::capacity], backupPath[module_paths::capacity];
  if (module_paths::derive(argument.c_str(), objectPath, backupPath)) {
    check(std::strlen(objectPath) < module_paths::capacity, "object path too long");
    check(std::strlen(backupPath) < module_paths::capacity, "backup path too long");
    module_paths::sameFile(objectPath, backupPath);
  }
}

// The renaming pass as the format describes it, one replaceName per
// selected name and every name handed to matchPattern: the reference that
// renameSymbols (one sweep per record, some patterns decided without the
// matcher) must agree with. The names are stepped through by hand, as the
// record layout reads, after each replacement. Gives the count, or -1 where
// a name or record would grow too long.
long referenceRename(Object& module, const char* pattern, const char* format) {
  bool inverted = pattern[0] == '!';
  const char* regex = inverted ? pattern + 1 : pattern;
  long count = 0;
  for (Object::Record* r = module.first; r != nullptr; r = r->next) {
    if (!symbol_names::isSymbolRecord(*r)) continue;
    std::size_t offset = 0;
    // A public's name is followed by its offset, of 2 bytes or, in the
    // 32-bit form, 4; an external's by its type index alone.
    const std::size_t offsetBytes = symbol_names::offsetWidth(r->type);
    if (offsetBytes != 0 && !r->body.empty()) {
      auto width = [&](std::size_t at) -> std::size_t { return (r->body[at] & 0x80) ? 2 : 1; };
      offset = r->body.size() >= 2 && r->body[0] == 0 && r->body[1] == 0 ? 4 : width(0) + width(width(0));
    }
    while (offset < r->body.size()) {
      std::size_t n = r->body[offset];
      char text[256], made[256];
      std::memcpy(text, r->body.data() + offset + 1, n);
      text[n] = '\0';  // the text ends at its first zero byte
      MatchSpan span;
      if ((matchPattern(&span, text, regex, PatternDialect::extmend) > 0) != inverted) {
        if (ObjectFile::makeName(format, text, made) < 0) return -1;
        if (r->replaceName(static_cast<std::uint16_t>(offset), made) != 0) return -1;
        ++count;
      }
      std::size_t index = offset + 1 + r->body[offset] + offsetBytes;
      offset = index + ((r->body[index] & 0x80) ? 2 : 1);
    }
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/fuzz_objedit.XXXXXX";
  if (mkdtemp(dir) == nullptr) abort();
  scratch = dir;
  // The listings go nowhere.
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzPaths(data, size);
  std::string in = scratch + "/in.obj", out = scratch + "/out.obj";
  writeFile(in, data, size);
  ObjectFile module(in.c_str());
  Object::LoadResult loaded = module.load();
  if (!loaded.ok()) return 0;
  const long count = loaded.records;
  std::vector<Kept> original;
  for (const Object::Record* r = module.first; r != nullptr; r = r->next)
    original.push_back({r->type, r->length, bodyOf(*r), r->checksum});
  check(static_cast<long>(original.size()) == count, "record count");

  // A symbol record whose entries overrun it stops every pass at its
  // offset before anything is listed or renamed.
  unsigned long offset = 0;
  const Object::Record* broken = module.first;
  for (; broken != nullptr && symbol_names::namesFit(*broken); broken = broken->next)
    offset += 3u + broken->length;
  if (broken != nullptr) {
    using Outcome = ObjectFile::PassResult::Outcome;
    ObjectFile::PassResult listed = module.listSymbols("");
    check(listed.outcome == Outcome::brokenSymbols && listed.offset == offset, "broken record listed");
    ObjectFile fresh(in.c_str());
    check(fresh.load(Object::Use::editing).ok(), "second load");
    // Every name to itself: no name or record can grow too long first.
    ObjectFile::PassResult renamed = fresh.renameSymbols("", "*");
    check(renamed.outcome == Outcome::brokenSymbols && renamed.offset == offset, "broken record renamed");
    return 0;
  }

  module.listSymbols("");
  module.listSymbols("!^_[a-z]");
  const char* passes[][2] = {{".+", "P*"}, {"!x", "*_suffix"}, {"^[A-Z]", "NEW"},
                             {"a|", ""}, {"(.)(.)*$", "*"}};
  // The input's first byte picks how many passes run, so that short and
  // long chains of edits both occur.
  std::size_t runs = size > 0 ? 1 + data[0] % 5 : 5;
  ObjectFile reference(in.c_str());
  check(reference.load().records == count, "second load differs");
  for (std::size_t i = 0; i < runs; ++i) {
    ObjectFile::PassResult renamed = module.renameSymbols(passes[i][0], passes[i][1]);
    long expected = referenceRename(reference, passes[i][0], passes[i][1]);
    check((renamed.ok() ? renamed.count : -1) == expected,
          "pass count differs from one replaceName per name");
    if (!renamed.ok()) return 0;
  }
  for (const Object::Record *r = module.first, *e = reference.first; r != nullptr;
       r = r->next, e = e->next)
    check(r->length == e->length && bodyOf(*r) == bodyOf(*e) && r->checksum == e->checksum,
          "pass differs from one replaceName per name");
  check(save(module, out), "save");

  ObjectFile again(out.c_str());
  check(again.load().records == count, "saved module does not load alike");
  std::size_t i = 0;
  for (const Object::Record* r = again.first; r != nullptr; r = r->next, ++i) {
    const Kept& k = original[i];
    check(r->type == k.type, "type changed");
    check(r->length == r->body.size() + 1, "length does not fit the body");
    check(symbol_names::namesFit(*r), "saved symbol record overruns its body");
    bool unchanged = bodyOf(*r) == k.body && r->checksum == k.checksum && r->length == k.length;
    if (!symbol_names::isSymbolRecord(*r)) check(unchanged, "other record changed");
    if (!unchanged) check(r->computeChecksum() == r->checksum, "edited record does not check");
  }
  return 0;
}
