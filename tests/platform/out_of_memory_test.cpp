// A standard allocation that finds no memory ends the program through the
// one handler: its message, the noted files removed, its status.
#include "platform/out_of_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/signals.h"
#include "tests/support/files.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "the sanitizer's allocator reports a failed allocation itself"
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature, asked in a nested #if because a compiler without it could
// not parse the call.
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "the sanitizer's allocator reports a failed allocation itself"
#endif
#endif
#ifndef SKIP_UNDER_ASAN
#define SKIP_UNDER_ASAN() (void)0
#endif

TEST(OutOfMemory, AnAllocationThatFailsEndsWithTheMessageAndRemovesTheNotedFile) {
  SKIP_UNDER_ASAN();
  testing_support::ScratchDir dir;
  const std::string work = dir / "WORK.~abcdefgh";
  testing_support::write_file(work, "half");
  // The statement runs in a child process, so the test outlives its end. Status 2 tells a file
  // that could not be noted from the expected 7, and the volatile size keeps the compiler from
  // judging the allocation beforehand.
  EXPECT_EXIT(
      {
        platform::end_on_exhausted_memory(platform::Stream::err, "no memory here\n", 7);
        if (!platform::remove_on_termination(work.c_str())) std::_Exit(2);
        volatile std::size_t huge = SIZE_MAX / 2;
        std::unique_ptr<char[]> never(new char[huge]);
        never[0] = 1;
      },
      testing::ExitedWithCode(7), "^no memory here\n$");
  // The file was written before the child began, so its absence shows the child's removal.
  EXPECT_FALSE(testing_support::file_exists(work));
}

}  // namespace
