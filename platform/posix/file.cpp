#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/fault.h"
#include "platform/path.h"
#include "platform/temporary_name.h"

namespace platform {

namespace {

// The reason of the last failed system call; never 0.
Status system_failure() { return Status::failure(errno); }

// A seam failure stands for a file that cannot be reached.
Status injected() { return Status::failure(EACCES); }

// The directory part of a host path, without its closing "/" (or "." when
// there is none), into `dir`.
void directory_of(const HostPath& path, HostPath& dir) {
  const char* slash = std::strrchr(path.text, '/');
  if (slash == nullptr) {
    std::memcpy(dir.text, ".", 2);
  } else if (slash == path.text) {
    std::memcpy(dir.text, "/", 2);
  } else {
    const std::size_t n = static_cast<std::size_t>(slash - path.text);
    std::memcpy(dir.text, path.text, n);
    dir.text[n] = '\0';
  }
}

// Eight letters and digits no one can foresee.
bool random_letters(char out[8]) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
  for (int i = 0; i < 8; ++i) out[i] = letters[bytes[i] % 36];
  return true;
}

extern "C" void on_size_limit(int /*signal_number*/) {}

// A write past the process's limit on file sizes (RLIMIT_FSIZE) raises
// SIGXFSZ, which would end the program without a word and leave its work
// files. Caught, the write fails with EFBIG instead, as a full disk would.
// A handler rather than SIG_IGN: a program this one starts gets the usual
// action back.
void take_size_limit_as_write_failure() {
  static bool taken = false;
  if (taken) return;
  taken = true;
  struct sigaction old = {};
  if (sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;  // fails already
  struct sigaction action = {};
  action.sa_handler = on_size_limit;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

mode_t mode_of(Permissions permissions) { return permissions == Permissions::user_only ? 0600 : 0666; }

}  // namespace

const char* error_text(int reason) { return strerror(reason); }

Status File::open(const char* dos_path, Access access) {
  if (access == Access::read_write) take_size_limit_as_write_failure();
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  int fd = ::open(path.c_str(), (access == Access::read ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return system_failure();
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Status::failure(EISDIR);
  }
  return adopt(fd);
}

Status File::create(const char* dos_path) {
  take_size_limit_as_write_failure();
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return system_failure();
  return adopt(fd);
}

Status File::create_new_private(const char* dos_path) {
  take_size_limit_as_write_failure();
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return system_failure();
  return adopt(fd);
}

Status File::create_temporary_beside(const char* dos_target, Permissions permissions, char* dos_path,
                                     std::size_t capacity) {
  take_size_limit_as_write_failure();
  std::size_t n = 0;
  if (Status s = start_temporary_name(dos_target, dos_path, capacity, n); !s) return s;
  const mode_t mode = mode_of(permissions);
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (!random_letters(dos_path + n + 2)) return system_failure();
    HostPath path;
    if (Status s = to_host_path(dos_path, path); !s) return s;
    if (fault::next_operation_fails()) return injected();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return adopt(fd);
    if (errno != EEXIST) return system_failure();
  }
  return Status::failure(EEXIST);
}

// --- Files named only when they are whole ---

Status File::create_unnamed_beside(const char* dos_target, Permissions permissions) {
  take_size_limit_as_write_failure();
  HostPath path, dir;
  if (Status s = to_host_path(dos_target, path); !s) return s;
  directory_of(path, dir);
  if (fault::next_operation_fails()) return injected();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_of(permissions));
  if (fd < 0) return system_failure();
  return adopt(fd);
}

Status File::link_beside(const char* dos_target, char* dos_path, std::size_t capacity) {
  if (fd_ < 0) return Status::failure(EBADF);
  if (Status s = flush_buffer(); !s) return s;
  std::size_t n = 0;
  if (Status s = start_temporary_name(dos_target, dos_path, capacity, n); !s) return s;
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (!random_letters(dos_path + n + 2)) return system_failure();
    HostPath path;
    if (Status s = to_host_path(dos_path, path); !s) return s;
    if (fault::next_operation_fails()) return injected();
    if (linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return Status();
    // Without /proc the file itself can be named, where the system lets.
    if (errno == ENOENT && linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return Status();
    if (errno != EEXIST) return system_failure();
  }
  return Status::failure(EEXIST);
}

Status remove_abandoned_temporaries(const char* dos_target) {
  HostPath path, dir;
  if (Status s = to_host_path(dos_target, path); !s) return s;
  directory_of(path, dir);
  const char* slash = std::strrchr(path.text, '/');
  const char* base = slash != nullptr ? slash + 1 : path.text;
  const std::size_t base_length = std::strlen(base);
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return system_failure();
  const int dir_fd = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    if (!is_temporary_of(entry->d_name, base, base_length)) continue;
    int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A file whose writer is alive is locked; the lock of a killed one went
    // with it. The name must still be this file when it is removed.
    struct stat opened, named;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
      (void)unlinkat(dir_fd, entry->d_name, 0);
    ::close(fd);
  }
  closedir(listing);
  return Status();
}

// ---

Status File::lock(Wait wait) {
  if (fd_ < 0) return Status::failure(EBADF);
  while (flock(fd_, LOCK_EX | (wait == Wait::no ? LOCK_NB : 0)) != 0) {
    if (errno != EINTR) return system_failure();
  }
  return Status();
}

Result<bool> File::is_named(const char* dos_path) {
  if (fd_ < 0) return Status::failure(EBADF);
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  struct stat mine, named;
  if (fstat(fd_, &mine) != 0) return system_failure();
  if (stat(path.c_str(), &named) != 0) {
    if (errno == ENOENT) return false;
    return system_failure();
  }
  return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

Status File::take_permissions_of(const char* dos_path) {
  if (fd_ < 0) return Status::failure(EBADF);
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return system_failure();
  // Owner and group first: changing them may clear the set-id bits that
  // the mode then puts back. A user who may not give the file away keeps
  // it, and the group too where it is not one of theirs.
  if (fchown(fd_, st.st_uid, st.st_gid) != 0 && fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0 &&
      errno != EPERM)
    return system_failure();
  if (fchmod(fd_, st.st_mode & 07777) != 0) return system_failure();
  return Status();
}

Result<std::size_t> File::read_some(void* buffer, std::size_t n) {
  ssize_t got;
  do got = ::read(fd_, buffer, n);
  while (got < 0 && errno == EINTR);
  if (got < 0) return system_failure();
  return static_cast<std::size_t>(got);
}

Status File::put(const unsigned char* bytes, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (fault::next_operation_fails()) return fail_writes(ENOSPC);
    ssize_t wrote = ::write(fd_, bytes + done, n - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return fail_writes(wrote < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(wrote);
  }
  return Status();
}

Status File::flush_to_disk() {
  if (fd_ < 0) return Status::failure(EBADF);
  if (Status s = flush_buffer(); !s) return s;
  if (fault::next_operation_fails()) return fail_writes(ENOSPC);
  if (fsync(fd_) != 0) return fail_writes(errno);
  return Status();
}

Status File::close() {
  if (fd_ < 0) return Status::failure(EBADF);
  Status result = flush_buffer();
  if (fault::next_operation_fails() && result) result = Status::failure(ENOSPC);
  if (::close(fd_) != 0 && result) result = system_failure();
  forget();
  return result;
}

// Whole-file reads.

Result<std::size_t> File::size() {
  if (fd_ < 0) return Status::failure(EBADF);
  struct stat st;
  if (fstat(fd_, &st) != 0) return system_failure();
  return static_cast<std::size_t>(st.st_size);
}

// Blocks of memory.

void MemoryBlock::release() {
  if (base_ != nullptr) munmap(base_, mapped_);
  base_ = nullptr;
  size_ = mapped_ = 0;
}

Status MemoryBlock::allocate(std::size_t n) {
  release();
  constexpr std::size_t huge_page = 2u << 20;
  n = std::max<std::size_t>(n, 1);
  if (n > SIZE_MAX - 2 * huge_page) return Status::failure(ENOMEM);
  // Huge pages for each whole one the block holds, and for a last one it
  // fills at least half of (the block grows to its end); the rest of the
  // block has the usual pages. A block of huge pages starts on a huge
  // page's boundary: the slack before it is handed back at once.
  std::size_t length = n;
  std::size_t huge_length = n / huge_page * huge_page;
  if (n % huge_page >= huge_page / 2) length = huge_length = huge_length + huge_page;
  const std::size_t asked = huge_length > 0 ? length + huge_page : length;
  void* got = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (got == MAP_FAILED) return system_failure();
  unsigned char* start = static_cast<unsigned char*>(got);
  std::size_t mapped = asked;
  if (huge_length > 0) {
    const std::size_t skip = (huge_page - reinterpret_cast<std::uintptr_t>(start) % huge_page) % huge_page;
    if (skip > 0) munmap(start, skip);
    start += skip;
    mapped -= skip;
    (void)madvise(start, huge_length, MADV_HUGEPAGE);  // a hint; not every system has them
  }
  // Every page is brought in at once, which costs less than a fault each
  // (a hint too).
  (void)madvise(start, length, MADV_POPULATE_WRITE);
  base_ = start;
  size_ = length;
  mapped_ = mapped;
  return Status();
}

bool path_exists(const char* dos_path) {
  HostPath path;
  struct stat st;
  return to_host_path(dos_path, path) && stat(path.c_str(), &st) == 0;
}

Result<unsigned> get_attributes(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return system_failure();
  unsigned a = 0;
  if (S_ISDIR(st.st_mode)) a |= attribute_directory;
  if (access(path.c_str(), W_OK) != 0) a |= attribute_read_only;
  return a;
}

Status make_directory(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  if (mkdir(path.c_str(), 0777) != 0) return system_failure();
  return Status();
}

Status delete_file(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  if (unlink(path.c_str()) != 0) return system_failure();
  return Status();
}

Status replace_file(const char* from, const char* to) {
  HostPath a, b;
  if (Status s = to_host_path(from, a); !s) return s;
  if (Status s = to_host_path(to, b); !s) return s;
  if (fault::next_operation_fails()) return injected();
  if (::rename(a.c_str(), b.c_str()) != 0) return system_failure();
  return Status();
}

Status link_file(const char* existing, const char* new_name) {
  HostPath a, b;
  if (Status s = to_host_path(existing, a); !s) return s;
  if (Status s = to_host_path(new_name, b); !s) return s;
  if (fault::next_operation_fails()) return injected();
  if (link(a.c_str(), b.c_str()) != 0) return system_failure();
  return Status();
}

Status flush_directory_of(const char* dos_path) {
  HostPath path, dir;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  directory_of(path, dir);
  if (fault::next_operation_fails()) return injected();
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return system_failure();
  Status result;
  if (fsync(fd) != 0) result = system_failure();
  ::close(fd);
  return result;
}

Status follow_links(const char* dos_path, char* dos_target, std::size_t capacity) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hops == 40) return Status::failure(ELOOP);
    char target[host_path_capacity];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) return system_failure();
    target[n] = '\0';
    if (target[0] == '/') {
      std::memcpy(path.text, target, static_cast<std::size_t>(n) + 1);
      continue;
    }
    // A relative link is read from the link's own directory.
    HostPath dir;
    directory_of(path, dir);
    const std::size_t d = std::strlen(dir.text);
    if (d + 1 + static_cast<std::size_t>(n) >= host_path_capacity) return Status::failure(ENAMETOOLONG);
    std::memcpy(path.text, dir.text, d);
    path.text[d] = '/';
    std::memcpy(path.text + d + 1, target, static_cast<std::size_t>(n) + 1);
  }
  return to_dos_path(path.c_str(), dos_target, capacity);
}

}  // namespace platform
