// Putting an edited module in the object file's place, keeping the file as
// it was under the backup name.
#pragma once

#include "objedit/object.h"

// Saves the module under a new name beside the object file and puts it on
// the disk; only then deletes the old backup, moves the object file to the
// backup name and moves the new module in. At no moment is the object file
// half-written, and at no moment are the object file and its backup both
// missing. 0 when the module is in place; -1 when it could not be written,
// with the unedited file back under objectPath.
int replaceModule(const Object& module, const char* objectPath, const char* backupPath);
