// Putting an edited module in the object file's place, keeping the file as
// it was loaded under the backup name.
#pragma once

#include "objedit/object.h"
#include "platform/status.h"

// Writes the module to a replacement of the object file (a new file beside
// it, platform/replacement_file.h) with the object file's permissions,
// owner and group, and puts it on the disk. Then makes the backup without
// moving the object file away: a second name for it, or where the file
// system has none a copy, replacing the backup durably. Last the new module
// takes the object file's name in one step, and the directory that names
// it goes to the disk.
// So at every moment the object file is under its name, old or new, and
// once it is new the backup holds the old one. A backup that cannot be made
// (another user's file under its name in a sticky directory, a directory
// there) stops the write: the object file stays as it was. Either failure
// leaves no work file.
struct ModuleReplacement {
  enum class Outcome { replaced, notWritten, noBackup };
  Outcome outcome;
  platform::Status why;  // for noBackup: the system's reason
};
ModuleReplacement replaceModule(Object& module, const char* objectPath, const char* backupPath);
