#include "objedit/extmend.h"

#include <cstring>

#include "objedit/module_paths.h"
#include "objedit/module_write.h"
#include "objedit/object.h"
#include "objedit/version.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/path.h"
#include "platform/out_of_memory.h"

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
const char outOfMemory[] = "Not enough memory\n";

bool isFormat(const char* argument) { return argument[0] == '='; }

// Why the module could not be loaded; the text of "Cannot open file"
// comes from the caller.
void reportLoadFault(const Object::LoadResult& loaded, const char* objectPath) {
  using Outcome = Object::LoadResult::Outcome;
  switch (loaded.outcome) {
    case Outcome::loaded:
    case Outcome::cannotOpen:
      break;
    case Outcome::cannotRead:
      console_printf(Stream::out, "Cannot read file '%s'\n", objectPath);
      break;
    case Outcome::truncated:
      console_printf(Stream::out, "Record cut short at offset %lu of file '%s'\n", loaded.offset, objectPath);
      break;
    case Outcome::zeroLength:
      console_printf(Stream::out, "Record of length 0 at offset %lu of file '%s'\n", loaded.offset,
                     objectPath);
      break;
    case Outcome::outOfMemory:
      console_puts(Stream::out, outOfMemory);
      break;
  }
}

// Why a pass stopped.
void reportPassFault(const ObjectFile::PassResult& pass, const char* objectPath) {
  using Outcome = ObjectFile::PassResult::Outcome;
  switch (pass.outcome) {
    case Outcome::done:
      break;
    case Outcome::undecided:
      console_printf(Stream::out, "Pattern too complex to test on name '%s'\n", pass.name);
      break;
    case Outcome::nameTooLong:
      console_printf(Stream::out, "New name for '%s' is over 255 bytes\n", pass.name);
      break;
    case Outcome::recordTooLong:
      console_printf(Stream::out, "Renaming '%s' makes its record over 65535 bytes\n", pass.name);
      break;
    case Outcome::brokenSymbols:
      console_printf(Stream::out, "Broken symbol record at offset %lu of file '%s'\n", pass.offset,
                     objectPath);
      break;
    case Outcome::outOfMemory:
      console_puts(Stream::out, outOfMemory);
      break;
  }
}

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
    const char* selecting = pattern != nullptr ? pattern : defaultPattern;
    ObjectFile::PassResult pass = module.renameSymbols(selecting, argv[i] + 1);
    if (!pass.ok()) {
      reportPassFault(pass, module.fileName.c_str());
      return -1;
    }
    console_printf(Stream::out, "Renamed %ld external symbols", pass.count);
    if (pattern != nullptr) console_printf(Stream::out, " /%s/\n", pattern);
    else console_puts(Stream::out, "\n");
    total += pass.count;
  }
  return total;
}

// The listings, one per pattern argument; false when the module is broken
// or a pattern could not be tested on a name (message out).
bool listings(ObjectFile& module, int argc, char** argv) {
  // A broken module lists nothing, not even a heading.
  if (ObjectFile::PassResult checked = module.checkSymbols(); !checked.ok()) {
    reportPassFault(checked, module.fileName.c_str());
    return false;
  }
  bool listed = false;
  for (int i = 2; i < argc; ++i) {
    if (listed) console_puts(Stream::out, "\n");
    console_printf(Stream::out, "Listing of external symbols /%s/\n\n", argv[i]);
    ObjectFile::PassResult pass = module.listSymbols(argv[i]);
    if (!pass.ok()) {
      reportPassFault(pass, module.fileName.c_str());
      return false;
    }
    listed = true;
  }
  if (!listed) {
    console_puts(Stream::out, "Listing of external symbols\n\n");
    (void)module.listSymbols("");  // checked: the empty pattern is decided for every name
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
    console_puts(Stream::out,
                 "    A symbol that begins with ! selects the names it does not match.\n"
                 "    Names of EXTDEF and PUBDEF records (0x8C, 0x90 and 0x91) are edited.\n");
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
  // The file name is a host name; the patterns and formats are text typed
  // at the console.
  char fileName[platform::host_path_capacity];
  if (platform::Status s = platform::host_name_argument(argv[1], fileName, sizeof fileName); !s) {
    console_printf(Stream::out, "Cannot use file name '%s': %s\n", fileName, s.text());
    return 1;
  }
  for (int i = 2; i < argc; ++i) platform::take_console_text(argv[i]);
  char objectPath[module_paths::capacity], backupPath[module_paths::capacity];
  if (!module_paths::derive(fileName, objectPath, backupPath)) {
    console_printf(Stream::out, "File name too long '%s'\n", fileName);
    return 1;
  }
  bool renaming = false;
  for (int i = 2; i < argc; ++i) renaming = renaming || isFormat(argv[i]);
  if (renaming && module_paths::sameFile(objectPath, backupPath)) {
    console_printf(Stream::out, "Cannot make backup of file '%s' under its own name\n", objectPath);
    return 1;
  }

  // A renaming run holds the module's lock from here to its end, so that
  // runs on one module take turns.
  ObjectFile module(objectPath);
  Object::LoadResult loaded = module.load(renaming ? Object::Use::editing : Object::Use::reading);
  if (loaded.outcome == Object::LoadResult::Outcome::cannotOpen) {
    console_printf(Stream::out, "Cannot open file '%s'\n", objectPath);
    return 1;
  }
  if (!loaded.ok()) {
    reportLoadFault(loaded, objectPath);
    return 1;
  }
  if (!renaming) return listings(module, argc, argv) ? 0 : 1;
  long total = renamePasses(module, argc, argv);
  if (total < 0) return 1;
  if (total == 0) return 0;
  ModuleReplacement written = replaceModule(module, objectPath, backupPath);
  if (written.outcome == ModuleReplacement::Outcome::noBackup) {
    console_printf(Stream::out, "Cannot make backup file '%s': %s\n", backupPath, written.why.text());
    return 1;
  }
  if (written.outcome == ModuleReplacement::Outcome::notWritten) {
    console_printf(Stream::out, "Cannot create file '%s'\n", objectPath);
    return 1;
  }
  console_printf(Stream::out, "Update object file '%s'\n", objectPath);
  return 0;
}

}  // namespace

int run_extmend(int argc, char** argv) {
  // The module's block reports its own lack of memory; what a container
  // lacks ends the run here, before replaceModule or within it, where the
  // work file is noted for removal.
  platform::end_on_exhausted_memory(Stream::out, outOfMemory, 1);
  return run(argc, argv);
}
