#include "platform/fault.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "platform/text_stream.h"
#include "tests/support/files.h"

namespace {

using testing_support::file_exists;
using testing_support::ScratchDir;

// Writes a file and renames it, failing at operation n; true when it all went.
bool write_and_rename(const ScratchDir& dir, long n) {
  platform::fault::fail_operation(n);
  platform::TextWriter out;
  bool ok = out.create((dir / "a").c_str()) && out.put("text\n") && out.flush_to_disk();
  ok = out.close() && ok;
  ok = ok && platform::rename_file((dir / "a").c_str(), (dir / "b").c_str());
  ok = ok && platform::delete_file((dir / "b").c_str());
  platform::fault::fail_operation(0);
  return ok;
}

TEST(FaultSeam, EveryCountedOperationCanFail) {
  ScratchDir dir;
  long n = 1;
  for (; !write_and_rename(dir, n); ++n) {
    ASSERT_LT(n, 20);
    EXPECT_FALSE(file_exists(dir / "b") && file_exists(dir / "a")) << n;
    (void)platform::delete_file((dir / "a").c_str());
    (void)platform::delete_file((dir / "b").c_str());
  }
  // create, write, fsync, close, rename, delete
  EXPECT_EQ(n, 7);
  EXPECT_FALSE(file_exists(dir / "b"));
}

TEST(FileServices, RenameNeverReplacesButReplaceDoes) {
  ScratchDir dir;
  testing_support::write_file(dir / "a", "A");
  testing_support::write_file(dir / "b", "B");
  EXPECT_FALSE(platform::rename_file((dir / "a").c_str(), (dir / "b").c_str()));
  EXPECT_EQ(testing_support::read_file(dir / "b"), "B");
  EXPECT_TRUE(platform::replace_file((dir / "a").c_str(), (dir / "b").c_str()));
  EXPECT_EQ(testing_support::read_file(dir / "b"), "A");
  EXPECT_FALSE(file_exists(dir / "a"));
}

}  // namespace
