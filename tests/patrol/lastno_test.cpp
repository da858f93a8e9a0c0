// The write-back of a board's last-read number into the configuration file.
#include "patrol/lastno.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include <string>
#include <vector>

#include "patrol/settings.h"
#include "patrol/text_utils.h"
#include "platform/fault.h"
#include "tests/support/fault_loop.h"
#include "tests/support/files.h"

namespace {

using testing_support::list_dir;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

class LastnoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = dir_ / "webpatrol.INI";
    backup_ = dir_ / "webpatrol.BAK";
    ASSERT_LT(ini_.size(), sizeof settings_path);
    copy_text(settings_path, ini_.c_str());
  }
  void TearDown() override {
    platform::fault::fail_operation(0);
    clear_bbs_settings();
  }

  // Stores `lastno` for board n with highest h in a file holding `before`.
  std::string store(const std::string& before, short n, std::int32_t lastno, std::int32_t h,
                    int expected = 0) {
    write_file(ini_, before);
    bbs_settings.lastno = lastno;
    EXPECT_EQ(store_last_number(n, h), expected);
    EXPECT_EQ(read_file(backup_), before);
    return read_file(ini_);
  }

  ScratchDir dir_;
  std::string ini_, backup_;
};

TEST_F(LastnoTest, RewritesTheFirstLastnoLineOfTheBoard) {
  struct Case {
    const char* what;
    std::string before;
    short board;
    std::int32_t lastno, highest;
    std::string after;
  } cases[] = {
      {"all read: no parentheses", "@1\nLASTNO=120(150)\n", 1, 150, 150, "@1\r\nLASTNO=150\r\n"},
      {"cut short", "@1 t\nURL=u\nLASTNO = 120\n", 1, 135, 150, "@1 t\r\nURL=u\r\nLASTNO = 135(150)\r\n"},
      {"own spacing kept", "@1\nLASTNO\t=  7 ; note\n", 1, 9, 9, "@1\r\nLASTNO\t=  9\r\n"},
      {"no equals sign", "@1\nLASTNO 7\n", 1, 8, 9, "@1\r\nLASTNO = 8(9)\r\n"},
      {"no digit behind it", "@1\nLASTNO =\n", 1, 9, 9, "@1\r\nLASTNO = 9\r\n"},
      {"last equals sign", "@1\nLASTNO=a=5\n", 1, 9, 9, "@1\r\nLASTNO=a=9\r\n"},
      // The sign of an old negative number must not stay before the new one.
      {"old sign dropped", "@1\nLASTNO=-5\n", 1, 7, 7, "@1\r\nLASTNO=7\r\n"},
      {"two lines", "@1\nLASTNO=1\nLASTNO=2\n", 1, 5, 5, "@1\r\nLASTNO=5\r\nLASTNO=2\r\n"},
      {"board 10 first", "@10 ten\nLASTNO=5\n@1 one\nLASTNO=3\n", 1, 4, 4,
       "@10 ten\r\nLASTNO=5\r\n@1 one\r\nLASTNO=4\r\n"},
      {"board 1 first", "@1 one\nLASTNO=3\n@10 ten\nLASTNO=5\n", 10, 6, 6,
       "@1 one\r\nLASTNO=3\r\n@10 ten\r\nLASTNO=6\r\n"},
      {"no LASTNO in the section", "@1\nURL=x\n@2\nLASTNO=9\n", 1, 4, 4,
       "@1\r\nURL=x\r\n@2\r\nLASTNO=9\r\n"},
      {"LF only, comments, end line, Ctrl-Z", "; c\n#d\n\n@1\nLASTNO=0\n.\nLASTNO=1\n\x1a" "junk",
       1, 2, 3, "; c\r\n#d\r\n\r\n@1\r\nLASTNO=2(3)\r\n.\r\nLASTNO=1\r\n"},
      {"CR LF kept", "@1\r\nLASTNO=0\r\n", 1, 1, 1, "@1\r\nLASTNO=1\r\n"},
      {"32-bit edge", "@1\nLASTNO=2147483640\n", 1, 2147483647, 2147483647,
       "@1\r\nLASTNO=2147483647\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store(c.before, c.board, c.lastno, c.highest), c.after) << c.what;
    EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"webpatrol.BAK", "webpatrol.INI"}));
  }
}

TEST_F(LastnoTest, BackupHoldsThePreviousFile) {
  write_file(backup_, "older backup\n");
  store("@1\nLASTNO=1\n", 1, 2, 2);
  EXPECT_EQ(store("@1\r\nLASTNO=2\r\n", 1, 3, 3), "@1\r\nLASTNO=3\r\n");
}

TEST_F(LastnoTest, MissingConfigurationChangesNothing) {
  bbs_settings.lastno = 5;
  EXPECT_EQ(store_last_number(1, 5), -1);
  EXPECT_TRUE(list_dir(dir_.path()).empty());
}

// Every file operation of the write-back fails in turn: after each run the
// configuration holds its previous or its new content under its own name,
// and nothing else ever stands beside it but its backup.
TEST_F(LastnoTest, EveryFailingOperationKeepsTheConfiguration) {
  const std::string before = "MSG_COL=3\n@1 one\nURL=u\nLASTNO=120(150)\n@2\nLASTNO=7\n";
  const std::string after = "MSG_COL=3\r\n@1 one\r\nURL=u\r\nLASTNO=150\r\n@2\r\nLASTNO=7\r\n";
  long whole = testing_support::for_each_failing_operation(
      [&] {
        write_file(ini_, before);
        write_file(backup_, "older backup\n");
        bbs_settings.lastno = 150;
        return store_last_number(1, 150);
      },
      [&](long n, int result) {
        if (result == 0) {
          EXPECT_EQ(read_file(ini_), after) << "operation " << n;
          EXPECT_EQ(read_file(backup_), before) << "operation " << n;
        } else {
          EXPECT_EQ(result, -1);
          EXPECT_EQ(read_file(ini_), before) << "operation " << n;
        }
        for (const std::string& name : list_dir(dir_.path()))
          EXPECT_TRUE(name == "webpatrol.INI" || name == "webpatrol.BAK") << name << " at " << n;
      });
  EXPECT_GT(whole, 8);
}

// Killed at any moment, the write-back leaves a whole configuration under
// its own name.
TEST_F(LastnoTest, KilledAtAnyMomentLeavesAWholeConfiguration) {
  write_file(ini_, "@1\nLASTNO=0\n");
  for (int round = 0; round < 20; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (std::int32_t i = 1;; ++i) {
        bbs_settings.lastno = i;
        store_last_number(1, i + round % 2);
      }
    }
    usleep(2000 + 500 * round);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string text = read_file(ini_);
    EXPECT_TRUE(std::regex_match(text, std::regex("@1\r?\nLASTNO=[0-9]+(\\([0-9]+\\))?\r?\n"))) << text;
  }
}

}  // namespace
