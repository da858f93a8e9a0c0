/*
 * Runs a create, write, replace and delete sequence over and over with a different file operation
 * failing, and checks that the sequence reports it. The callback clears both names after a failed
 * run, so leftovers cannot affect the next. A separate test covers replacing an existing file.
 */
#include "platform/fault.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "platform/text_stream.h"
#include "tests/support/fault_loop.h"
#include "tests/support/files.h"

namespace {

using testing_support::file_exists;
using testing_support::ScratchDir;

// Writes a file, moves it to another name and deletes it; true when it all
// went.
bool write_and_replace(const ScratchDir& dir) {
  platform::TextWriter out;
  bool ok = out.create((dir / "a").c_str()) && out.put("text\n") && out.flush_to_disk();
  // Close stands before ok so that it runs even after a failed step, and its own failure still
  // counts.
  ok = out.close() && ok;
  ok = ok && platform::replace_file((dir / "a").c_str(), (dir / "b").c_str());
  ok = ok && platform::delete_file((dir / "b").c_str());
  return ok;
}

TEST(FaultSeam, EveryCountedOperationCanFail) {
  ScratchDir dir;
  long failed = 0;
  long whole = testing_support::for_each_failing_operation(
      [&] { return write_and_replace(dir); },
      [&](long n, bool ok) {
        if (ok) return;
        ++failed;
        // A replace moves the file or leaves it, so both names never exist together.
        EXPECT_FALSE(file_exists(dir / "b") && file_exists(dir / "a")) << n;
        (void)platform::delete_file((dir / "a").c_str());
        (void)platform::delete_file((dir / "b").c_str());
      });
  // create, write, fsync, close, replace, delete: each one failing fails it all
  EXPECT_EQ(whole, 7);
  // A failure that went unreported would leave this count short.
  EXPECT_EQ(failed, 6);
  EXPECT_FALSE(file_exists(dir / "b"));
}

TEST(FileServices, ReplaceTakesATakenName) {
  ScratchDir dir;
  testing_support::write_file(dir / "a", "A");
  testing_support::write_file(dir / "b", "B");
  EXPECT_TRUE(platform::replace_file((dir / "a").c_str(), (dir / "b").c_str()));
  EXPECT_EQ(testing_support::read_file(dir / "b"), "A");
  EXPECT_FALSE(file_exists(dir / "a"));
}

}  // namespace
