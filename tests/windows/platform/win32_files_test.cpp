// Files, paths and locks of the platform layer on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file.h"
#include "platform/lock_file.h"
#include "platform/name_lookup.h"
#include "platform/path.h"
#include "tests/support/files.h"
#include "tests/support/shift_jis.h"
#include "tests/windows/platform/probe_path.h"
#include "tests/windows/support/child.h"
#include "tests/windows/support/wide.h"
#include "tests/windows/support/wine.h"

namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::sjis;
using testing_support::write_file;

// The strings must come back byte for byte in both directions, forward slashes included. A
// conversion that looked for separators byte by byte would split 表 at its second byte.
TEST(Win32Paths, DosPathsAreHostPathsAsTheyStand) {
  // 表 is 95 5C: its second byte is no separator, and nothing is mapped.
  for (const std::string& dos : {std::string("D:\\LOG\\a.htm"), sjis("C:\\表\\x"), std::string("C:/a/b")}) {
    platform::HostPath host;
    ASSERT_TRUE(platform::to_host_path(dos.c_str(), host));
    EXPECT_EQ(host.text, dos);
    char back[64];
    ASSERT_TRUE(platform::to_dos_path(dos.c_str(), back, sizeof back));
    EXPECT_EQ(back, dos);
  }
  char own[1024];
  ASSERT_TRUE(platform::own_program_path(own, sizeof own));
  const std::string path = own;
  // Skips the drive letter and checks that a colon and a backslash follow, so the path is a full
  // one and not relative to the current directory.
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(path.substr(path.rfind('\\') + 1), "windows_platform_test.exe");
}

// The file is made through the platform layer under a Shift-JIS name and then looked up with the
// wide system call, so that an error made the same way in both directions cannot hide.
TEST(Win32Files, ShiftJisNamesReachTheSystemAsTheirCharacters) {
  ScratchDir dir;
  const std::string name = sjis("表示ファイル.txt");
  platform::File file;
  ASSERT_TRUE(file.create((dir / name).c_str()));
  ASSERT_TRUE(file.write("x", 1));
  ASSERT_TRUE(file.close());
  // The wide name is the characters, whatever the system's code page.
  WIN32_FIND_DATAW found;
  // The pattern matches by extension alone. The directory holds just this one file, so whatever
  // name the system stored for it is found and can be compared.
  HANDLE find = FindFirstFileW(testing_support::wide(dir / "*.txt").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_EQ(std::wstring(found.cFileName), testing_support::wide_from_utf8("表示ファイル.txt"));
  EXPECT_TRUE(platform::path_exists((dir / name).c_str()));

  // Bytes that are no Shift-JIS name no file.
  platform::File bad;
  // 0x81 opens a two-byte character, and here the second byte is missing.
  EXPECT_EQ(bad.create((dir / "a\x81").c_str()).reason(), EILSEQ);
}

// Callers see errno values and Linux wording on Windows too, so each failure is provoked on a real
// file or directory and its reason compared.
TEST(Win32Files, FailuresGiveTheReasonsAndTextsOfLinux) {
  ScratchDir dir;
  write_file(dir / "taken", "t");
  platform::File file;
  platform::Status missing = file.open((dir / "missing").c_str(), platform::File::Access::read);
  EXPECT_EQ(missing.reason(), ENOENT);
  EXPECT_STREQ(missing.text(), "No such file or directory");
  // A missing directory on the way gives the same reason as a missing file, though Windows has
  // separate error codes for the two.
  EXPECT_EQ(file.open((dir / "no\\such").c_str(), platform::File::Access::read).reason(), ENOENT);
  EXPECT_EQ(file.open(dir.path().c_str(), platform::File::Access::read).reason(), EISDIR);
  EXPECT_EQ(file.create_new_private((dir / "taken").c_str()).reason(), EEXIST);
  EXPECT_EQ(platform::make_directory(dir.path().c_str()).reason(), EEXIST);
  EXPECT_EQ(platform::get_attributes((dir / "missing").c_str()).reason(), ENOENT);
  // Only the directory bit is compared, since the system may set other attributes as well.
  EXPECT_EQ(platform::get_attributes(dir.path().c_str()).value() & platform::attribute_directory,
            platform::attribute_directory);
}

// The target exists beforehand. Afterwards it must hold the new content and the source name must
// be gone: a move, not a copy.
TEST(Win32Files, ReplaceTakesATakenName) {
  ScratchDir dir;
  write_file(dir / "new", "new");
  write_file(dir / "old", "old");
  ASSERT_TRUE(platform::replace_file((dir / "new").c_str(), (dir / "old").c_str()));
  EXPECT_EQ(read_file(dir / "old"), "new");
  EXPECT_FALSE(testing_support::file_exists(dir / "new"));
}

TEST(Win32Files, ReplaceTakesTheNameFromAnOpenReader) {
  if (testing_support::under_wine())
    GTEST_SKIP() << "Wine refuses to replace a file that is open: it lacks the POSIX semantics of "
                    "FileRenameInfoEx (Windows 10 1607 and later), and its classic replace fails then";
  ScratchDir dir;
  write_file(dir / "new", "new");
  write_file(dir / "old", "old");
  platform::File reader;
  ASSERT_TRUE(reader.open((dir / "old").c_str(), platform::File::Access::read));
  // The reader still holds the old file open here; that is the whole point of the order of these
  // steps.
  platform::Status replaced = platform::replace_file((dir / "new").c_str(), (dir / "old").c_str());
  ASSERT_TRUE(replaced) << replaced.text();
  EXPECT_EQ(read_file(dir / "old"), "new");
  // Zero-filled and longer than the content, so the three bytes read end in a null for the string
  // comparison.
  char text[8] = {};
  EXPECT_EQ(reader.read(text, sizeof text).value(), 3u);
  EXPECT_STREQ(text, "old");  // the reader keeps the file it opened
}

// Both handles belong to this one process, so the lock has to tell open files apart and not merely
// processes.
TEST(Win32Files, LockBarsOtherHoldersButNotTheirReads) {
  ScratchDir dir;
  write_file(dir / "shared", "data");
  platform::File first, second;
  ASSERT_TRUE(first.open((dir / "shared").c_str(), platform::File::Access::read_write));
  ASSERT_TRUE(second.open((dir / "shared").c_str(), platform::File::Access::read));
  ASSERT_TRUE(first.lock(platform::File::Wait::no));
  EXPECT_EQ(second.lock(platform::File::Wait::no).reason(), EWOULDBLOCK);
  char text[8] = {};
  // Windows enforces a byte-range lock against reads through other handles, so a lock laid over
  // these four bytes would make this read fail.
  EXPECT_EQ(second.read(text, sizeof text).value(), 4u);
  // Closing the first handle must free its lock, or the second could not take it on the next line.
  EXPECT_TRUE(first.close());
  EXPECT_TRUE(second.lock(platform::File::Wait::no));
}

TEST(Win32Files, ALockFileIsFreedWhenItsHolderIsKilled) {
  ScratchDir dir;
  const std::string path = dir / "run.lock";
  testing_support::WindowsChild holder;
  holder.start(probe_path(), "", {"PROBE_ROLE=lock", "PROBE_LOCK=" + path});
  // The probe writes this line only after it has taken the lock. Without waiting for it, the
  // attempt below could come first and succeed.
  ASSERT_EQ(holder.read_line(), "locked");
  platform::LockFile lock;
  EXPECT_EQ(lock.acquire(path.c_str()).reason(), EWOULDBLOCK);
  EXPECT_EQ(platform::LockFile::holder(path.c_str()), static_cast<long>(holder.pid()));
  // The probe sleeps without end and is stopped from outside, so none of its own code gives the
  // lock back.
  holder.terminate();
  EXPECT_TRUE(lock.acquire(path.c_str()));
  // The file still exists from the killed run; its recorded holder must now be this process and
  // not the old pid.
  EXPECT_EQ(platform::LockFile::holder(path.c_str()), static_cast<long>(GetCurrentProcessId()));
}

// A directory under a lock file's name is no lock, nor is a file in a
// directory that is not there, which cannot be made.
TEST(Win32Files, ALockFileIsARegularFileOrNone) {
  using Outcome = platform::LockFile::Outcome;
  ScratchDir dir;
  ASSERT_TRUE(platform::make_directory((dir / "run.lock").c_str()));
  platform::LockFile lock;
  const platform::LockFile::Acquired planted = lock.acquire((dir / "run.lock").c_str());
  EXPECT_EQ(planted.outcome, Outcome::not_a_file);
  EXPECT_EQ(planted.reason(), EISDIR);
  // A refused attempt leaves the object without a lock, and the same object is used for the next
  // two attempts.
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(lock.acquire((dir / "missing/run.lock").c_str()).outcome, Outcome::failed);
  EXPECT_TRUE(lock.acquire((dir / "new.lock").c_str()));
}

// Follows the path of a page being rewritten: a temporary file beside it takes its permissions, is
// written and closed, and only then takes its name. Two temporaries for the same page must not
// share a name.
TEST(Win32Files, TemporaryFilesAreNewAndLinksAreFollowed) {
  ScratchDir dir;
  write_file(dir / "page.htm", "old");
  platform::File a, b;
  char path_a[256], path_b[256];
  ASSERT_TRUE(a.create_temporary_beside((dir / "page.htm").c_str(), platform::Permissions::user_only, path_a, sizeof path_a));
  ASSERT_TRUE(b.create_temporary_beside((dir / "page.htm").c_str(), platform::Permissions::usual, path_b, sizeof path_b));
  EXPECT_NE(std::string(path_a), std::string(path_b));
  // rfind with position 0 looks only at the start, so a result of 0 means that the path begins
  // with this prefix.
  EXPECT_EQ(std::string(path_a).rfind(dir / "page.htm.~", 0), 0u) << path_a;
  ASSERT_TRUE(b.take_permissions_of((dir / "page.htm").c_str()));
  ASSERT_TRUE(b.write("new", 3));
  ASSERT_TRUE(b.close());
  ASSERT_TRUE(platform::replace_file(path_b, (dir / "page.htm").c_str()));
  EXPECT_EQ(read_file(dir / "page.htm"), "new");

  ASSERT_TRUE(platform::link_file((dir / "page.htm").c_str(), (dir / "second.htm").c_str()));
  EXPECT_EQ(read_file(dir / "second.htm"), "new");
  char target[256];
  ASSERT_TRUE(platform::follow_links((dir / "second.htm").c_str(), target, sizeof target));
  EXPECT_EQ(std::string(target), dir / "second.htm");  // a hard link is no symbolic link
  EXPECT_TRUE(platform::flush_directory_of((dir / "page.htm").c_str()));
  EXPECT_EQ(platform::flush_directory_of((dir / "none\\page.htm").c_str()).reason(), ENOENT);
}

// Three files share the prefix page.htm.~ and only the first may go. The second does not have the
// form of a temporary name, and the third is open and locked as a running writer would hold it.
TEST(Win32Files, WhatKilledRunsLeftGoesButALiveWritersFileStays) {
  ScratchDir dir;
  const std::string target = dir / "page.htm";
  write_file(dir / "page.htm.~abandon1", "left by a killed run");
  write_file(dir / "page.htm.~other", "no temporary name");
  platform::File live;
  char live_path[256];
  ASSERT_TRUE(live.create_temporary_beside(target.c_str(), platform::Permissions::usual, live_path, sizeof live_path));
  // The lock must be held before the removal below runs; abandon1 has no such holder.
  ASSERT_TRUE(live.lock(platform::File::Wait::no));
  // Windows keeps no unnamed files: the caller takes a temporary name.
  platform::File unnamed;
  EXPECT_EQ(unnamed.create_unnamed_beside(target.c_str(), platform::Permissions::usual).reason(), EOPNOTSUPP);

  ASSERT_TRUE(platform::remove_abandoned_temporaries(target.c_str()));
  EXPECT_FALSE(testing_support::file_exists(dir / "page.htm.~abandon1"));
  EXPECT_TRUE(testing_support::file_exists(dir / "page.htm.~other"));
  EXPECT_TRUE(testing_support::file_exists(live_path));
}

// A numeric address and the loopback name need no outside server, so the result does not hang on
// the network.
TEST(Win32NameLookup, TellsAFoundNameByTheSystemsResolver) {
  EXPECT_EQ(platform::look_up_host("127.0.0.1"), platform::NameLookup::found);
  EXPECT_EQ(platform::look_up_host("localhost"), platform::NameLookup::found);
}

}  // namespace
