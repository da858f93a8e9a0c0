#include "objedit/module_write.h"

#include <cerrno>

#include "platform/file.h"
#include "platform/replacement_file.h"

using platform::File;
using platform::ReplacementFile;
using platform::Status;

namespace {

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
  File from;
  if (Status s = from.open(objectPath, File::Access::read); !s) return s;
  ReplacementFile copy;
  if (Status s = copy.open(backupPath, objectPath); !s) return s;
  if (Status s = platform::copy_contents(from, copy.file()); !s) return s;
  return copy.commit(ReplacementFile::Commit::durable);
}

}  // namespace

ModuleReplacement replaceModule(Object& module, const char* objectPath, const char* backupPath) {
  using Outcome = ModuleReplacement::Outcome;
  ReplacementFile work;
  // The new module is whole on the disk before the backup changes.
  if (!work.open(objectPath, objectPath) || !module.save(work.file()) || !work.file().flush_to_disk())
    return {Outcome::notWritten, Status()};
  if (Status backedUp = keepBackup(objectPath, backupPath); !backedUp) return {Outcome::noBackup, backedUp};
  Status placed = work.commit(ReplacementFile::Commit::durable);
  if (!placed && placed.reason() == EACCES) {
    // A system that cannot put a file in the place of one that is open
    // (FAT, older Windows) refuses while this run holds the module open for
    // its lock: the run lets go and tries once more. A run that waits for
    // the lock holds the module open too, so then this try fails, and the
    // waiting run goes on with the module as it was.
    module.release();
    placed = work.commit(ReplacementFile::Commit::durable);
  }
  return {placed ? Outcome::replaced : Outcome::notWritten, Status()};
}
