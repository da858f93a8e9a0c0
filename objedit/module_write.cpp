#include "objedit/module_write.h"

#include <cstring>

#include "objedit/module_paths.h"
#include "platform/file.h"

namespace {

// A free name for the new module in the object file's directory, or false.
bool workName(const char* objectPath, char* name) {
  const std::size_t dir = module_paths::fileNameStart(objectPath);
  std::memcpy(name, objectPath, dir);
  for (char digit = '0'; digit <= '9'; ++digit) {
    std::memcpy(name + dir, "EXTMEND0.$$$", 13);
    name[dir + 7] = digit;
    if (!platform::path_exists(name)) return true;
  }
  return false;
}

}  // namespace

int replaceModule(const Object& module, const char* objectPath, const char* backupPath) {
  // The directory part of the object path and a 12-character name.
  char workPath[module_paths::capacity + 12];
  if (!workName(objectPath, workPath)) return -1;
  if (module.save(workPath) != 0) {
    (void)platform::delete_file(workPath);
    return -1;
  }
  // A failure of either step is no reason to stop: the new module still
  // takes the object file's place, only without a fresh backup.
  (void)platform::delete_file(backupPath);
  const bool moved = platform::rename_file(objectPath, backupPath).ok();
  if (!platform::replace_file(workPath, objectPath)) {
    if (moved) (void)platform::rename_file(backupPath, objectPath);
    (void)platform::delete_file(workPath);
    return -1;
  }
  return 0;
}
