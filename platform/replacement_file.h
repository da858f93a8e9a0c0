// A file that takes the place of another only when it is whole.
//
// The new content is written to a file of its own beside the target, under
// a name no other run can take or foresee (or under no name at all, where
// the file system can keep unnamed files), and locked while it is written.
// commit() puts it in the target's place in one step: a reader, a crash, a
// kill or a full disk leaves the old file or the new one whole under the
// target's name, never a part. What is not committed is removed, also by a
// signal that ends the program meanwhile; what a killed run left beside
// the target (no live run holds its lock) is removed by the next run that
// replaces the same target, and never another file's.
//
// A host without links, locks or permissions keeps the same promise with a
// named file beside the target and a plain rename over it.
#pragma once
#include <cstddef>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/status.h"

namespace platform {

class ReplacementFile {
 public:
  // How far a commit goes: `atomic` only puts the file in place (a power
  // cut soon after may bring the old one back); `durable` first puts the
  // content on the disk and afterwards the directory that names it.
  enum class Commit { atomic, durable };

  ReplacementFile() = default;
  ~ReplacementFile();  // removes the file unless it was committed
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Starts the file that will replace `dos_target`: beside it, with the
  // permission bits, owner and group of the file at `dos_like` (the target
  // itself, as a rule), or with the permissions of any new file of the
  // user when `dos_like` is null. Removes the target's abandoned files
  // first.
  Status open(const char* dos_target, const char* dos_like);
  // The open file, for the writes (File::write and every way of writing
  // into a File).
  File& file() { return file_; }
  Status write(const void* data, std::size_t n) { return file_.write(data, n); }
  // The first write failure since open; success when none.
  Status write_status() const { return file_.write_status(); }
  // Puts the file in the target's place, then closes it: the first failure
  // of any write since open, or of the steps that place it. A failed commit
  // leaves the target as it was and may be tried again; the file is removed
  // when the object goes.
  Status commit(Commit how);

 private:
  // Notes the name the file has now for removal by an ending signal.
  void name_taken();
  void discard();

  File file_;
  char target_[host_path_capacity] = {};
  char name_[host_path_capacity] = {};  // empty while the file has no name
};

}  // namespace platform
