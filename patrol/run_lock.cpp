#include "patrol/run_lock.h"

#include <cerrno>
#include <string>

#include "patrol/exchange.h"
#include "patrol/messages.h"
#include "patrol/settings.h"
#include "patrol/text_utils.h"
#include "platform/file.h"
#include "platform/lock_file.h"
#include "platform/path.h"

namespace patrol {

namespace {

platform::LockFile settings_lock, work_lock;

// False when the run may not go on: another run holds the lock, or the lock
// file is one that cannot serve (the message is out then). A lock file that
// cannot be made because its directory may not be written is gone without:
// nothing of the run can be written there either. A file system without
// locks is gone without too, with a warning.
bool take(platform::LockFile& lock, const char* lock_path, const char* what, const char* shown_path) {
  using Outcome = platform::LockFile::Outcome;
  const platform::LockFile::Acquired taken = lock.acquire(lock_path);
  switch (taken.outcome) {
    case Outcome::held:
    case Outcome::not_needed:
    case Outcome::not_creatable:
      return true;
    case Outcome::no_locks_here:
      print_message("このファイルシステムではロックできません。ロックせずに続けます: %s\n", lock_path);
      return true;
    case Outcome::busy:
      break;
    case Outcome::not_a_file:
      print_message("ロックファイルが通常のファイルではありません: %s\n", lock_path);
      return false;
    case Outcome::failed:
      print_message("ロックファイルをロックできません: %s: %s\n", lock_path, taken.why.text());
      return false;
  }
  const long holder = platform::LockFile::holder(lock_path);
  if (holder > 0)
    print_message("%sは別の巡回が使用中です (プロセス ID %ld): %s\n", what, holder, shown_path);
  else
    print_message("%sは別の巡回が使用中です: %s\n", what, shown_path);
  return false;
}

}  // namespace

int lock_patrol_run() {
  char target[platform::host_path_capacity];
  if (platform::follow_links(settings_path, target, sizeof target)) {
    const std::string lock_path = with_extension(target, ".LCK");
    if (!take(settings_lock, lock_path.c_str(), "設定ファイル", settings_path)) return -1;
  }
  char work_lock_path[81];
  if (make_work_file_path(work_lock_path, "_LOCK_.$$$", false) == 0) {
    std::string directory(work_lock_path, last_path_separator(work_lock_path));
    if (!take(work_lock, work_lock_path, "ワークディレクトリ", directory.c_str())) {
      settings_lock.release();
      return -1;
    }
  }
  return 0;
}

}  // namespace patrol
