// The file services that let runs share a directory with other runs and
// other users: exclusive temporary files, locks, kept permissions, links.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/lock_file.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using platform::File;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(TemporaryFile, IsNewUnforeseeableAndNeverALink) {
  ScratchDir dir;
  const std::string target = dir / "page.htm";
  char first[256], second[256];
  File a, b;
  ASSERT_TRUE(a.create_temporary_beside(target.c_str(), platform::Permissions::user_only, first, sizeof first));
  ASSERT_TRUE(b.create_temporary_beside(target.c_str(), platform::Permissions::usual, second, sizeof second));
  EXPECT_NE(std::string(first), std::string(second));
  EXPECT_EQ(std::string(first).substr(0, target.size() + 2), target + ".~");
  EXPECT_EQ(std::strlen(first), target.size() + 10);
  EXPECT_EQ(mode_of(first), 0600u);
  EXPECT_EQ(mode_of(second), 0666u & ~[] { mode_t m = umask(0); umask(m); return m; }());
  EXPECT_TRUE(a.close() && b.close());

  // No room for the suffix: refused, not cut.
  char small[16];
  File c;
  EXPECT_EQ(c.create_temporary_beside(target.c_str(), platform::Permissions::usual, small, sizeof small).reason(),
            ENAMETOOLONG);
}

// A child that tries to lock `path` once this process writes a byte to
// `go`: exits 0 when it got the lock, 1 when it was held (without waiting).
// Forked before this process opens the file, so it shares no descriptor.
pid_t start_locker(const std::string& path, File::Wait wait, int* go) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(fds[1]);
    char c;
    if (read(fds[0], &c, 1) != 1) _exit(4);
    File other;
    if (!other.open(path.c_str(), File::Access::read)) _exit(2);
    platform::Status taken = other.lock(wait);
    _exit(taken ? 0 : taken.reason() == EWOULDBLOCK ? 1 : 3);
  }
  close(fds[0]);
  *go = fds[1];
  return child;
}

int end_of(pid_t child) {
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileLock, AnotherHolderIsRefusedWithoutWaitingAndFreedByItsEnd) {
  ScratchDir dir;
  const std::string path = dir / "module.obj";
  write_file(path, "x");
  int go_refused = -1, go_waiting = -1;
  pid_t refused = start_locker(path, File::Wait::no, &go_refused);
  pid_t waiting = start_locker(path, File::Wait::yes, &go_waiting);
  ASSERT_GT(refused, 0);
  ASSERT_GT(waiting, 0);

  File mine;
  ASSERT_TRUE(mine.open(path.c_str(), File::Access::read_write));
  ASSERT_TRUE(mine.lock(File::Wait::no));
  // Another process cannot take it while this one holds it...
  ASSERT_EQ(write(go_refused, "g", 1), 1);
  EXPECT_EQ(end_of(refused), 1);
  // ...and a waiting one gets it as soon as this one lets go.
  ASSERT_EQ(write(go_waiting, "g", 1), 1);
  usleep(100 * 1000);
  int status = 0;
  EXPECT_EQ(waitpid(waiting, &status, WNOHANG), 0);  // still waiting
  EXPECT_TRUE(mine.close());
  EXPECT_EQ(end_of(waiting), 0);
  close(go_refused);
  close(go_waiting);
}

TEST(FileLock, TellsWhenTheNameNoLongerNamesTheOpenFile) {
  ScratchDir dir;
  const std::string path = dir / "a";
  write_file(path, "old");
  File f;
  ASSERT_TRUE(f.open(path.c_str(), File::Access::read));
  EXPECT_TRUE(f.is_named(path.c_str()).value());
  write_file(dir / "b", "new");
  ASSERT_EQ(rename((dir / "b").c_str(), path.c_str()), 0);
  platform::Result<bool> named = f.is_named(path.c_str());
  EXPECT_TRUE(named.ok());
  EXPECT_FALSE(named.value());
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_FALSE(f.is_named(path.c_str()).value());
}

TEST(LockFile, OneHolderAtATimeWhoseIdIsTold) {
  ScratchDir dir;
  const std::string path = dir / "run.lock";
  {
    platform::LockFile lock;
    ASSERT_TRUE(lock.acquire(path.c_str()));
    EXPECT_EQ(platform::LockFile::holder(path.c_str()), static_cast<long>(getpid()));
    pid_t child = fork();
    if (child == 0) {
      platform::LockFile second;
      const platform::LockFile::Acquired taken = second.acquire(path.c_str());
      _exit(taken ? 0 : taken.reason() == EWOULDBLOCK ? 1 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
  // Released with the object, and by a holder that is killed.
  pid_t holder = fork();
  if (holder == 0) {
    platform::LockFile lock;
    if (!lock.acquire(path.c_str())) _exit(3);
    pause();
    _exit(0);
  }
  while (platform::LockFile::holder(path.c_str()) != holder) usleep(1000);
  platform::LockFile lock;
  EXPECT_EQ(lock.acquire(path.c_str()).reason(), EWOULDBLOCK);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(lock.acquire(path.c_str()));
}

// Only a regular file serves as a lock file: whatever else has the name is
// never followed nor waited on, and is told apart from a lock held.
TEST(LockFile, OnlyARegularFileServes) {
  using Outcome = platform::LockFile::Outcome;
  ScratchDir dir;
  write_file(dir / "victim", "keep");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "directory").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    Outcome outcome;
    int reason;
  } cases[] = {
      {"link", Outcome::not_a_file, ELOOP},      {"dangling", Outcome::not_a_file, ELOOP},
      {"directory", Outcome::not_a_file, EISDIR}, {"fifo", Outcome::not_a_file, EINVAL},
      {"new", Outcome::held, 0},
  };
  for (const auto& c : cases) {
    platform::LockFile lock;
    const platform::LockFile::Acquired got = lock.acquire((dir / c.name).c_str());
    EXPECT_EQ(got.outcome, c.outcome) << c.name;
    EXPECT_EQ(got.reason(), c.reason) << c.name;
    EXPECT_EQ(lock.held(), c.outcome == Outcome::held) << c.name;
  }
  EXPECT_EQ(read_file(dir / "victim"), "keep");
  EXPECT_FALSE(file_exists(dir / "nowhere"));
}

// In a directory the user may not write (tried as nobody when this runs as
// root, who may write anywhere): a missing lock file cannot be made, which
// is told apart from one that is there and cannot be opened; one that may
// only be read still locks.
TEST(LockFile, DirectoryThatMayNotBeWritten) {
  using Outcome = platform::LockFile::Outcome;
  ScratchDir scratch;
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  const std::string dir = scratch / "closed";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  write_file(dir + "/readable", "");
  write_file(dir + "/unreadable", "");
  ASSERT_EQ(chmod((dir + "/readable").c_str(), 0444), 0);
  ASSERT_EQ(chmod((dir + "/unreadable").c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!testing_support::become_nobody_if_root()) _exit(100);
    const auto is = [&](const char* name, Outcome outcome, int reason) {
      platform::LockFile lock;
      const platform::LockFile::Acquired got = lock.acquire((dir + "/" + name).c_str());
      return got.outcome == outcome && got.reason() == reason;
    };
    if (!is("missing", Outcome::not_creatable, EACCES)) _exit(1);
    if (!is("unreadable", Outcome::failed, EACCES)) _exit(2);
    if (!is("readable", Outcome::held, 0)) _exit(3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: missing, 2: unreadable, 3: readable, 100: no user nobody";
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
}

TEST(FilePermissions, AreTakenFromAnotherFile) {
  ScratchDir dir;
  write_file(dir / "settings", "secret");
  ASSERT_EQ(chmod((dir / "settings").c_str(), 0640), 0);
  char temporary[256];
  File f;
  ASSERT_TRUE(f.create_temporary_beside((dir / "settings").c_str(), platform::Permissions::usual, temporary,
                                        sizeof temporary));
  EXPECT_TRUE(f.take_permissions_of((dir / "settings").c_str()));
  EXPECT_TRUE(f.close());
  EXPECT_EQ(mode_of(temporary), 0640u);
}

TEST(FileLinks, SecondNameCopyAndFollowedLinks) {
  ScratchDir dir;
  write_file(dir / "a", std::string(40000, 'a'));
  EXPECT_TRUE(platform::link_file((dir / "a").c_str(), (dir / "b").c_str()));
  EXPECT_EQ(platform::link_file((dir / "a").c_str(), (dir / "b").c_str()).reason(), EEXIST);
  EXPECT_EQ(read_file(dir / "b"), std::string(40000, 'a'));

  File from, to;
  ASSERT_TRUE(from.open((dir / "a").c_str(), File::Access::read));
  ASSERT_TRUE(to.create((dir / "c").c_str()));
  EXPECT_TRUE(platform::copy_contents(from, to));
  EXPECT_TRUE(to.close());
  EXPECT_EQ(read_file(dir / "c"), std::string(40000, 'a'));

  // A chain of links, one relative and one absolute, ends at the file.
  ASSERT_EQ(mkdir((dir / "conf").c_str(), 0700), 0);
  write_file(dir / "conf/real.INI", "");
  ASSERT_EQ(symlink("conf/real.INI", (dir / "mid").c_str()), 0);
  ASSERT_EQ(symlink((dir / "mid").c_str(), (dir / "top.INI").c_str()), 0);
  char target[512];
  ASSERT_TRUE(platform::follow_links((dir / "top.INI").c_str(), target, sizeof target));
  std::string expected = dir / "conf/real.INI";
  for (char& ch : expected) ch = ch == '/' ? '\\' : ch;
  EXPECT_EQ(std::string(target), expected);
  ASSERT_TRUE(platform::follow_links((dir / "c").c_str(), target, sizeof target));
  EXPECT_EQ(std::string(target).substr(std::string(target).size() - 2), "\\c");
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  EXPECT_EQ(platform::follow_links((dir / "loop").c_str(), target, sizeof target).reason(), ELOOP);
}

TEST(WholeFileRead, GivesTheWholeFileInOneBuffer) {
  ScratchDir dir;
  std::string bytes(100000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write_file(dir / "m.obj", bytes);
  File f;
  ASSERT_TRUE(f.open((dir / "m.obj").c_str(), File::Access::read));
  platform::Result<std::size_t> size = f.size();
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size.value(), bytes.size());
  // Room for more than the file holds: the read stops at its end.
  std::string into(bytes.size() + 10, 'x');
  platform::Result<std::size_t> got = f.read_all(into.data(), into.size());
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), bytes.size());
  EXPECT_EQ(into.substr(0, bytes.size()), bytes);
  EXPECT_EQ(f.read_all(into.data(), 1).value(), 0u);

  // After a buffered read it refuses rather than pass over the bytes that
  // wait in the read buffer.
  File g;
  ASSERT_TRUE(g.open((dir / "m.obj").c_str(), File::Access::read));
  char first;
  ASSERT_EQ(g.read(&first, 1).value(), 1u);
  EXPECT_EQ(g.read_all(into.data(), into.size()).reason(), EINVAL);
  EXPECT_EQ(File().size().reason(), EBADF);
}

TEST(MemoryBlock, HoldsWhatItWasAskedForAndIsReplacedWhole) {
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{100000}, std::size_t{3} << 20}) {
    platform::MemoryBlock block;
    ASSERT_TRUE(block.allocate(n)) << n;
    ASSERT_NE(block.data(), nullptr);
    EXPECT_GE(block.size(), std::max<std::size_t>(n, 1));
    // Every byte is there to write and read back.
    for (std::size_t i = 0; i < block.size(); i += 4093) block.data()[i] = static_cast<unsigned char>(i);
    for (std::size_t i = 0; i < block.size(); i += 4093) EXPECT_EQ(block.data()[i], static_cast<unsigned char>(i));
    platform::MemoryBlock other;
    ASSERT_TRUE(other.allocate(10));
    other.data()[0] = 42;
    block.swap(other);
    EXPECT_EQ(block.data()[0], 42);
    EXPECT_GE(other.size(), std::max<std::size_t>(n, 1));
  }
  platform::MemoryBlock too_big;
  EXPECT_EQ(too_big.allocate(SIZE_MAX - 10).reason(), ENOMEM);
}

// A write as large as the buffer goes to the file at once, after what is
// queued before it and before what follows.
TEST(FileWrite, LargeWritesKeepTheOrderOfSmallOnes) {
  ScratchDir dir;
  std::string large(200000, 'L');
  File f;
  ASSERT_TRUE(f.create((dir / "out").c_str()));
  ASSERT_TRUE(f.write("head", 4));
  ASSERT_TRUE(f.write(large.data(), large.size()));
  ASSERT_TRUE(f.write("tail", 4));
  ASSERT_TRUE(f.close());
  EXPECT_EQ(read_file(dir / "out"), "head" + large + "tail");
}

}  // namespace

// --- Files named only when they are whole ---

namespace whole_files {

std::vector<std::string> names_in(const std::string& dir) { return testing_support::list_dir(dir); }

TEST(UnnamedFile, HasNoNameUntilLinkedBesideItsTarget) {
  ScratchDir dir;
  const std::string target = dir / "page.htm";
  File file;
  ASSERT_TRUE(file.create_unnamed_beside(target.c_str(), platform::Permissions::usual));
  ASSERT_TRUE(file.write("whole page", 10));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  char named[256];
  ASSERT_TRUE(file.link_beside(target.c_str(), named, sizeof named));
  EXPECT_EQ(std::string(named).substr(0, target.size() + 2), target + ".~");
  EXPECT_EQ(std::strlen(named), target.size() + 10);
  EXPECT_EQ(read_file(named), "whole page");  // what was queued is written first
  EXPECT_TRUE(file.close());

  // A directory that is not there: the reason, nothing made.
  File missing;
  EXPECT_EQ(missing.create_unnamed_beside((dir / "none/page.htm").c_str(), platform::Permissions::usual).reason(),
            ENOENT);
}

TEST(AbandonedTemporaries, GoUnlessALivingFileHoldsTheirLock) {
  ScratchDir dir;
  const std::string target = dir / "page.htm";
  for (const char* name : {"page.htm.~dead0000", "page.htm.~alive000", "page.htm.~Upper000", "page.htm.~short",
                           "other.htm.~dead0000", "page.htm"})
    write_file(dir / name, "x");
  mkdir((dir / "page.htm.~dir00000").c_str(), 0700);
  File alive;
  ASSERT_TRUE(alive.open((dir / "page.htm.~alive000").c_str(), File::Access::read));
  ASSERT_TRUE(alive.lock(File::Wait::no));
  ASSERT_TRUE(platform::remove_abandoned_temporaries(target.c_str()));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"other.htm.~dead0000", "page.htm", "page.htm.~Upper000",
                                                            "page.htm.~alive000", "page.htm.~dir00000",
                                                            "page.htm.~short"}));
  EXPECT_EQ(platform::remove_abandoned_temporaries((dir / "none/page.htm").c_str()).reason(), ENOENT);
}

}  // namespace whole_files
