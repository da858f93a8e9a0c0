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

namespace {

platform::LockFile settings_lock, work_lock;

// False when another run holds the lock: the message is out then.
bool take(platform::LockFile& lock, const char* lock_path, const char* what, const char* shown_path) {
  if (lock.acquire(lock_path).reason() != EWOULDBLOCK) return true;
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
