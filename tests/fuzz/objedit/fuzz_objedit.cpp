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

#include "objedit/module_paths.h"
#include "objedit/object.h"
#include "objedit/symbol_entries.h"

namespace {

std::string scratch;

struct Kept {
  std::uint8_t type;
  std::uint16_t length;
  std::vector<std::uint8_t> body;
  std::uint8_t checksum;
};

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
  long count = module.load();
  if (count < 0) return 0;
  std::vector<Kept> original;
  for (const Object::Record* r = module.first; r != nullptr; r = r->next)
    original.push_back({r->type, r->length, r->body, r->checksum});
  check(static_cast<long>(original.size()) == count, "record count");

  module.listSymbols("");
  module.listSymbols("!^_[a-z]");
  const char* passes[][2] = {{".+", "P*"}, {"!x", "*_suffix"}, {"^[A-Z]", "NEW"},
                             {"a|", ""}, {"(.)(.)*$", "*"}};
  // The input's first byte picks how many passes run, so that short and
  // long chains of edits both occur.
  std::size_t runs = size > 0 ? 1 + data[0] % 5 : 5;
  for (std::size_t i = 0; i < runs; ++i)
    if (module.renameSymbols(passes[i][0], passes[i][1]) < 0) return 0;
  check(module.save(out.c_str()) == 0, "save");

  ObjectFile again(out.c_str());
  check(again.load() == count, "saved module does not load alike");
  std::size_t i = 0;
  for (const Object::Record* r = again.first; r != nullptr; r = r->next, ++i) {
    const Kept& k = original[i];
    check(r->type == k.type, "type changed");
    check(r->length == r->body.size() + 1, "length does not fit the body");
    check(symbol_entries::entriesFit(*r), "saved symbol record overruns its body");
    bool unchanged = r->body == k.body && r->checksum == k.checksum && r->length == k.length;
    if (!symbol_entries::isSymbolRecord(*r)) check(unchanged, "other record changed");
    if (!unchanged) check(r->computeChecksum() == r->checksum, "edited record does not check");
  }
  return 0;
}
