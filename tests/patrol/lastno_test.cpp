// The write-back of a board's last-read number into the configuration file.
#include "patrol/lastno.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

#include <string>
#include <vector>

#include "patrol/settings.h"
#include "patrol/text_utils.h"
#include "platform/fault.h"
#include "tests/support/fault_loop.h"
#include "tests/support/files.h"

using namespace patrol;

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
  std::string store(const std::string& before, short n, std::int32_t lastno, std::int32_t h) {
    write_file(ini_, before);
    bbs_settings.lastno = lastno;
    testing::internal::CaptureStderr();
    EXPECT_EQ(store_last_number(n, h), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_file(backup_), before);
    return read_file(ini_);
  }
  // The message of a write-back that stored nothing.
  std::string not_stored(const char* reason) const {
    return "設定ファイルに LASTNO を保存できませんでした: " + ini_ + ": " + reason + "\n";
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
      {"second header of the board", "@1\nLASTNO=1\n@2\nLASTNO=2\n@1 again\nLASTNO=3\nLASTNO=4\n", 1, 5, 5,
       "@1\r\nLASTNO=5\r\n@2\r\nLASTNO=2\r\n@1 again\r\nLASTNO=5\r\nLASTNO=4\r\n"},
      {"header again inside the section", "@1\nURL=u\n@1\nLASTNO=3\n", 1, 5, 5, "@1\r\nURL=u\r\n@1\r\nLASTNO=5\r\n"},
      {"board 10 first", "@10 ten\nLASTNO=5\n@1 one\nLASTNO=3\n", 1, 4, 4,
       "@10 ten\r\nLASTNO=5\r\n@1 one\r\nLASTNO=4\r\n"},
      {"board 1 first", "@1 one\nLASTNO=3\n@10 ten\nLASTNO=5\n", 10, 6, 6,
       "@1 one\r\nLASTNO=3\r\n@10 ten\r\nLASTNO=6\r\n"},
      {"no LASTNO in the section", "@1\nURL=x\n@2\nLASTNO=9\n", 1, 4, 4,
       "@1\r\nURL=x\r\n@2\r\nLASTNO=9\r\n"},
      {"LF only, comments, end line, end mark", "; c\n#d\n\n@1\nLASTNO=0\n.\nLASTNO=1\n\x1a\r\n\x1a\n",
       1, 2, 3, "; c\r\n#d\r\n\r\n@1\r\nLASTNO=2(3)\r\n.\r\nLASTNO=1\r\n"},
      // The loader never reads behind the end line.
      {"board written again after the end line", "@1\nLASTNO=1\n.\n@1\nLASTNO=1\n", 1, 4, 4,
       "@1\r\nLASTNO=4\r\n.\r\n@1\r\nLASTNO=1\r\n"},
      // A Ctrl-Z ends what is read, but not the file: what follows it is
      // kept as it stands, its line ends and the Ctrl-Z included.
      {"Ctrl-Z inside a comment", "@1\n; a \x1a note\nLASTNO=0\n@2\nLASTNO=4\n", 1, 2, 2,
       "@1\r\n; a \x1a note\nLASTNO=0\n@2\nLASTNO=4\n"},
      {"Ctrl-Z after the board's number", "@1\r\nLASTNO=0\r\n;\x1a\r\n@2\nLASTNO=4\r\n\x1a", 1, 2, 3,
       "@1\r\nLASTNO=2(3)\r\n;\x1a\r\n@2\nLASTNO=4\r\n\x1a"},
      {"text after the end mark", "@1\nLASTNO=0\n\x1a\r\n\x1ajunk", 1, 2, 2,
       "@1\r\nLASTNO=2\r\n\x1a\r\n\x1ajunk"},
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
  testing::internal::CaptureStderr();
  EXPECT_EQ(store_last_number(1, 5), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), not_stored("No such file or directory"));
  EXPECT_TRUE(list_dir(dir_.path()).empty());
}

// Every file operation of the write-back fails in turn, as on a full disk
// or in a directory that cannot be written: after each run the configuration
// holds its previous or its new content under its own name, the previous
// backup stays unless the new one took its place, a failure says what it
// left undone, and nothing else ever stands beside them.
TEST_F(LastnoTest, EveryFailingOperationKeepsTheConfigurationAndTheBackup) {
  const std::string before = "MSG_COL=3\n@1 one\nURL=u\nLASTNO=120(150)\n@2\nLASTNO=7\n" + std::string(20000, ';') + "\n";
  const std::string after = "MSG_COL=3\r\n@1 one\r\nURL=u\r\nLASTNO=150\r\n@2\r\nLASTNO=7\r\n" +
                            std::string(20000, ';') + "\r\n";
  const std::string older = "older backup\n";
  int stored_without_backup = 0;
  long whole = testing_support::for_each_failing_operation(
      [&] {
        write_file(ini_, before);
        write_file(backup_, older);
        bbs_settings.lastno = 150;
        testing::internal::CaptureStderr();
        int result = store_last_number(1, 150);
        return std::make_pair(result, testing::internal::GetCapturedStderr());
      },
      [&](long n, const std::pair<int, std::string>& outcome) {
        const auto& [result, err] = outcome;
        if (result == 0) {
          EXPECT_EQ(err, "") << "operation " << n;
          EXPECT_EQ(read_file(ini_), after) << "operation " << n;
          EXPECT_EQ(read_file(backup_), before) << "operation " << n;
        } else if (read_file(ini_) == after) {
          // Stored, and the backup could not follow.
          ++stored_without_backup;
          EXPECT_EQ(result, -1);
          std::string dos_backup = backup_;
          std::replace(dos_backup.begin(), dos_backup.end(), '/', '\\');
          const std::string not_renewed = "バックアップファイルを更新できませんでした: " + dos_backup + ": ";
          EXPECT_TRUE(err == not_renewed + "Permission denied\n" || err == not_renewed + "No space left on device\n")
              << err << " at " << n;
          EXPECT_EQ(read_file(backup_), older) << "operation " << n;
        } else {
          EXPECT_EQ(result, -1);
          EXPECT_TRUE(err == not_stored("No space left on device") || err == not_stored("Permission denied"))
              << err << " at " << n;
          EXPECT_EQ(read_file(ini_), before) << "operation " << n;
          EXPECT_EQ(read_file(backup_), older) << "operation " << n;
        }
        for (const std::string& name : list_dir(dir_.path()))
          EXPECT_TRUE(name == "webpatrol.INI" || name == "webpatrol.BAK") << name << " at " << n;
      });
  EXPECT_GT(whole, 8);
  EXPECT_GE(stored_without_backup, 1);
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The new file and the backup keep the configuration's permission bits, a
// password of a POST board readable by its owner alone among them.
TEST_F(LastnoTest, NewFileAndBackupKeepThePermissions) {
  for (mode_t mode : {0600, 0640, 0604, 0444}) {
    write_file(ini_, "@1\nREQUEST=pass=secret\nLASTNO=1\n");
    ASSERT_EQ(chmod(ini_.c_str(), mode), 0);
    bbs_settings.lastno = 2;
    EXPECT_EQ(store_last_number(1, 2), 0);
    EXPECT_EQ(read_file(ini_), "@1\r\nREQUEST=pass=secret\r\nLASTNO=2\r\n");
    EXPECT_EQ(mode_of(ini_), mode);
    EXPECT_EQ(mode_of(backup_), mode);
  }
}

// Run by root, the write-back leaves another user's file (and its backup)
// that user's.
TEST_F(LastnoTest, NewFileAndBackupKeepTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  write_file(ini_, "@1\nLASTNO=1\n");
  ASSERT_EQ(chown(ini_.c_str(), 54321, 54322), 0);
  bbs_settings.lastno = 2;
  EXPECT_EQ(store_last_number(1, 2), 0);
  for (const std::string& path : {ini_, backup_}) {
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 54321u) << path;
    EXPECT_EQ(st.st_gid, 54322u) << path;
  }
}

// A configuration name that is a symbolic link (through a second link)
// stays a link: the file it leads to is replaced in its own directory, and
// its backup lies beside it.
TEST_F(LastnoTest, SymbolicLinkIsFollowedAndKept) {
  ASSERT_EQ(mkdir((dir_ / "real").c_str(), 0700), 0);
  write_file(dir_ / "real/boards.INI", "@1\nLASTNO=1\n");
  ASSERT_EQ(symlink("boards.INI", (dir_ / "real/link.INI").c_str()), 0);
  ASSERT_EQ(symlink("real/link.INI", ini_.c_str()), 0);
  bbs_settings.lastno = 2;
  EXPECT_EQ(store_last_number(1, 2), 0);
  char target[256] = {};
  ASSERT_GT(readlink(ini_.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), "real/link.INI");
  EXPECT_EQ(read_file(dir_ / "real/boards.INI"), "@1\r\nLASTNO=2\r\n");
  EXPECT_EQ(read_file(dir_ / "real/boards.BAK"), "@1\nLASTNO=1\n");
  EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"real", "webpatrol.INI"}));
  EXPECT_EQ(list_dir(dir_ / "real"), (std::vector<std::string>{"boards.BAK", "boards.INI", "link.INI"}));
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
