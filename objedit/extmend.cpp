#include "objedit/extmend.h"

#include <cstring>
#include <new>

#include "objedit/module_paths.h"
#include "objedit/module_write.h"
#include "objedit/object.h"
#include "objedit/version.h"
#include "platform/console.h"

using platform::console_printf;
using platform::console_puts;
using platform::Stream;

namespace {

void printBanner() {
  console_printf(Stream::out,
                 "EXTMEND - external symbol renamer for OMF object files, version %s\n"
                 "Lists and renames EXTDEF and PUBDEF names by regular expression.\n"
                 "\n",
                 extmendVersion);
}

const char usageLine[] = "usage> extmend <object file name> [symbol] =[format] ...\n";
const char usageNotes[] =
    "\n"
    "    symbol ...... regular expression\n"
    "    format ...... [prefix][*][suffix]\n"
    "\n";

const char defaultPattern[] = ".+";

bool isFormat(const char* argument) { return argument[0] == '='; }

// The renaming passes, one per format argument, each with the pattern
// argument last met: the total renamed, or -1 (message out).
long renamePasses(ObjectFile& module, int argc, char** argv) {
  const char* pattern = nullptr;
  long total = 0;
  for (int i = 2; i < argc; ++i) {
    if (!isFormat(argv[i])) {
      pattern = argv[i];
      continue;
    }
    long count = module.renameSymbols(pattern != nullptr ? pattern : defaultPattern, argv[i] + 1);
    if (count < 0) return -1;
    console_printf(Stream::out, "Renamed %ld external symbols", count);
    if (pattern != nullptr) console_printf(Stream::out, " /%s/\n", pattern);
    else console_puts(Stream::out, "\n");
    total += count;
  }
  return total;
}

// The listings, one per pattern argument; false when a pattern could not be
// tested on a name (message out).
bool listings(ObjectFile& module, int argc, char** argv) {
  bool listed = false;
  for (int i = 2; i < argc; ++i) {
    if (listed) console_puts(Stream::out, "\n");
    console_printf(Stream::out, "Listing of external symbols /%s/\n\n", argv[i]);
    if (module.listSymbols(argv[i]) < 0) return false;
    listed = true;
  }
  if (!listed) {
    console_puts(Stream::out, "Listing of external symbols\n\n");
    module.listSymbols("");
  }
  return true;
}

int run(int argc, char** argv) {
  // --help and --version, as the whole first argument, answer and do
  // nothing else: no banner, nothing after them looked at.
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    console_puts(Stream::out, usageLine);
    console_puts(Stream::out, "       extmend --help | --version\n");
    console_puts(Stream::out, usageNotes);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    console_printf(Stream::out, "extmend %s\n", extmendVersion);
    return 0;
  }

  printBanner();
  if (argc < 2) {
    console_puts(Stream::out, usageLine);
    console_puts(Stream::out, usageNotes);
    return 0;
  }
  char objectPath[module_paths::capacity], backupPath[module_paths::capacity];
  if (!module_paths::derive(argv[1], objectPath, backupPath)) {
    console_printf(Stream::out, "File name too long '%s'\n", argv[1]);
    return 1;
  }
  bool renaming = false;
  for (int i = 2; i < argc; ++i) renaming = renaming || isFormat(argv[i]);
  if (renaming && module_paths::sameFile(objectPath, backupPath)) {
    console_printf(Stream::out, "Cannot make backup of file '%s' under its own name\n", objectPath);
    return 1;
  }

  ObjectFile module(objectPath);
  long loaded = module.load();
  if (loaded == Object::cannotOpen) {
    console_printf(Stream::out, "Cannot open file '%s'\n", objectPath);
    return 1;
  }
  if (loaded < 0) return 1;
  if (!renaming) return listings(module, argc, argv) ? 0 : 1;
  long total = renamePasses(module, argc, argv);
  if (total < 0) return 1;
  if (total == 0) return 0;
  if (replaceModule(module, objectPath, backupPath) != 0) {
    console_printf(Stream::out, "Cannot create file '%s'\n", objectPath);
    return 1;
  }
  console_printf(Stream::out, "Update object file '%s'\n", objectPath);
  return 0;
}

}  // namespace

int run_extmend(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Files are touched only by replaceModule, which never lets this out.
    console_puts(Stream::out, "Not enough memory\n");
    return 1;
  }
}
