#include "objedit/module_write.h"

#include <new>
#include <string>

#include "objedit/module_paths.h"
#include "platform/file.h"

namespace {

// Runs a file service; running out of memory (for a host path) counts as
// its failure, so that no step is left half done.
template <class Step>
bool attempt(Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// A free name for the new module in the object file's directory, or false.
bool workName(const char* objectPath, std::string& name) {
  return attempt([&] {
    std::string dir(objectPath, module_paths::fileNameStart(objectPath));
    for (char digit = '0'; digit <= '9'; ++digit) {
      name = dir + "EXTMEND" + digit + ".$$$";
      if (!platform::path_exists(name.c_str())) return true;
    }
    return false;
  });
}

}  // namespace

int replaceModule(const Object& module, const char* objectPath, const char* backupPath) {
  std::string work;
  if (!workName(objectPath, work)) return -1;
  const char* workPath = work.c_str();
  if (!attempt([&] { return module.save(workPath) == 0; })) {
    attempt([&] { return platform::delete_file(workPath); });
    return -1;
  }
  // A failure of either step is no reason to stop: the new module still
  // takes the object file's place, only without a fresh backup.
  attempt([&] { return platform::delete_file(backupPath); });
  bool moved = attempt([&] { return platform::rename_file(objectPath, backupPath); });
  if (!attempt([&] { return platform::replace_file(workPath, objectPath); })) {
    if (moved) attempt([&] { return platform::rename_file(backupPath, objectPath); });
    attempt([&] { return platform::delete_file(workPath); });
    return -1;
  }
  return 0;
}
