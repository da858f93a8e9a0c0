#include "objedit/module_write.h"

#include <cerrno>

#include "objedit/module_paths.h"
#include "platform/file.h"
#include "platform/signals.h"

using platform::File;
using platform::Status;

namespace {

// Room for a path and the ".~" and eight letters of a work file's name.
constexpr std::size_t workPathCapacity = module_paths::capacity + 10;

// Writes what `fill` puts into a new file beside `target`, with the
// permissions of `like`, and puts it on the disk; its name goes to
// `workPath`. The file is removed again when this fails or a signal ends
// the program meanwhile (until keep_on_termination).
template <class Fill>
Status writeBeside(const char* target, const char* like, char* workPath, Fill fill) {
  File file;
  if (Status s = file.create_temporary_beside(target, platform::Permissions::user_only, workPath,
                                              workPathCapacity);
      !s)
    return s;
  (void)platform::remove_on_termination(workPath);
  Status result = fill(file);
  if (result) result = file.take_permissions_of(like);
  if (result) result = file.flush_to_disk();
  if (Status closed = file.close(); result) result = closed;
  if (!result) {
    (void)platform::delete_file(workPath);
    platform::keep_on_termination();
  }
  return result;
}

// The backup: a second name for the object file, else a copy of it; the
// reason when neither can be put under its name.
Status keepBackup(const char* objectPath, const char* backupPath) {
  // Removing a planted link, or anything else under the name, follows it
  // nowhere; neither does making the link.
  (void)platform::delete_file(backupPath);
  if (platform::link_file(objectPath, backupPath)) return Status();
  // No hard links here (or the name is still taken): a copy, moved in over
  // whatever holds the name. What cannot be removed cannot be replaced
  // either, so this fails for it too, with the reason.
  char copyPath[workPathCapacity];
  File from;
  if (Status s = from.open(objectPath, File::Access::read); !s) return s;
  if (Status s = writeBeside(backupPath, objectPath, copyPath,
                             [&](File& to) { return platform::copy_contents(from, to); });
      !s)
    return s;
  Status placed = platform::replace_file(copyPath, backupPath);
  if (!placed) (void)platform::delete_file(copyPath);
  return placed;
}

}  // namespace

ModuleReplacement replaceModule(Object& module, const char* objectPath, const char* backupPath) {
  using Outcome = ModuleReplacement::Outcome;
  char workPath[workPathCapacity];
  if (!writeBeside(objectPath, objectPath, workPath, [&](File& file) { return module.save(file); }))
    return {Outcome::notWritten, Status()};
  Status backedUp = keepBackup(objectPath, backupPath);
  // The backup copy, if one was tried, has taken the signals' removal.
  (void)platform::remove_on_termination(workPath);
  if (!backedUp) {
    (void)platform::delete_file(workPath);
    platform::keep_on_termination();
    return {Outcome::noBackup, backedUp};
  }
  bool placed = true;
  if (platform::Status s = platform::replace_file(workPath, objectPath); !s) {
    // A system that cannot put a file in the place of one that is open
    // (FAT, older Windows) refuses while this run holds the module open for
    // its lock: the run lets go and tries once more. A run that waits for
    // the lock holds the module open too, so then this try fails, and the
    // waiting run goes on with the module as it was.
    placed = false;
    if (s.reason() == EACCES) {
      module.release();
      placed = platform::replace_file(workPath, objectPath).ok();
    }
  }
  if (!placed) (void)platform::delete_file(workPath);
  platform::keep_on_termination();
  return {placed ? Outcome::replaced : Outcome::notWritten, Status()};
}
