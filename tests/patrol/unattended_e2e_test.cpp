// webpatrol run unattended, as cron, a timer and a person run it at once on
// a multi-user host: two runs started together, and a user with no
// temporary-directory variables whose installed program lies in a directory
// they may not write. The scripted stand-in httpget.exe answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/patrol/patrol_files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/stand_in_httpget.h"

namespace {

using patrol_files::banner;
using patrol_files::crlf;
using patrol_files::page_name;
using testing_support::ChildProcess;
using testing_support::Environment;
using testing_support::file_exists;
using testing_support::list_dir;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::Streams;
using testing_support::write_file;
using Strings = std::vector<std::string>;

// Board n: its index page says No.3, its pages go to out<n>.
std::string board(int n, const std::string& lastno) {
  const std::string url = "http://bbs.test/" + std::to_string(n) + "/";
  return "@" + std::to_string(n) + "\nURL=" + url + "\nMAXNO_KEY=No\\.\nREQUEST_URL=" + url +
         "?no=%%%\nOUTDIR=out" + std::to_string(n) + "\nLASTNO=" + lastno + "\n";
}

// The stand-in's answer to board n's index page, and to its message k.
void serve_index(const std::string& pages_dir, int n) {
  write_file(pages_dir + "/http___bbs.test_" + std::to_string(n) + "_", "<li>No.3</li>\r\n");
}
std::string message_page(int n, int k) {
  return "<p>http://bbs.test/" + std::to_string(n) + "/?no=" + std::to_string(k) + "</p>\r\n";
}

// The home of two runs started together: their directories a and b, their
// work directories temp_a and temp_b, and the stand-in's pages of boards 1
// and 2.
struct TwoRunsHome {
  TwoRunsHome() {
    for (const char* d : {"a", "b", "temp_a", "temp_b", "pages"}) mkdir((home / d).c_str(), 0700);
    serve_index(home / "pages", 1);
    serve_index(home / "pages", 2);
  }
  // Starts a patrol of board n in `cwd` with `temp` as TEMP; the stand-in
  // logs its requests in `log` and answers each once the file `hold` is
  // there (at once when it is empty).
  void start(ChildProcess& run, int n, const std::string& cwd, const std::string& temp, const std::string& log,
             const std::string& hold = "") {
    Environment env = {{"LC_ALL", "C"}, {"HOME", home.path()},
                       {"PATH", testing_support::stand_in_httpget_dir() + ":/usr/bin:/bin"},
                       {"STANDIN_PAGES", home / "pages"}, {"TEMP", temp}, {"STANDIN_LOG", log}};
    if (!hold.empty()) env["STANDIN_HOLD"] = hold;
    run.start(WEBPATROL_EXE, {std::to_string(n)}, cwd, env, Streams::captured);
  }
  ScratchDir home;
};

// What runs left in a work directory but its lock file, which stays.
Strings work_files(const std::string& temp) {
  Strings left = list_dir(temp);
  std::erase(left, "_LOCK_.$$$");
  return left;
}

// Whether the child has ended, leaving it to be reaped.
bool has_ended(const ChildProcess& run) {
  siginfo_t info = {};
  return waitid(P_PID, static_cast<id_t>(run.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// What two runs started together share.
struct Sharing {
  const char* label;
  bool same_configuration, same_work_directory;
};

void PrintTo(const Sharing& s, std::ostream* os) { *os << s.label; }

class TwoRunsAtOnce : public testing::TestWithParam<Sharing> {};

// Run A patrols board 1, run B board 2. When they share a configuration
// file or a work directory, one of them refuses without touching anything,
// naming what the other holds and (when it can tell) the other's process
// id, and ends with status 1; every page up to each board's stored LASTNO
// is that board's own page.
TEST_P(TwoRunsAtOnce, OneRefusesAndNoPageGoesAstray) {
  const Sharing& sharing = GetParam();
  TwoRunsHome two;
  const ScratchDir& home = two.home;
  const std::string cwd_a = home / "a", cwd_b = home / (sharing.same_configuration ? "a" : "b");
  const std::string temp_a = home / "temp_a", temp_b = home / (sharing.same_work_directory ? "temp_a" : "temp_b");

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string both = board(1, "0") + board(2, "0");
    write_file(cwd_a + "/webpatrol.INI", both);
    write_file(cwd_b + "/webpatrol.INI", both);
    for (const std::string& cwd : {cwd_a, cwd_b})
      for (const char* out : {"/out1", "/out2"}) std::filesystem::remove_all(cwd + out);

    // Every answer waits until one of the runs has ended, so that the one
    // that gets ahead still holds what it took when the other, however
    // late it starts, comes to take it too. Runs that both went ahead end
    // when the wait gives up.
    const std::string go = home / "go";
    std::filesystem::remove(go);
    ChildProcess a, b;
    two.start(a, 1, cwd_a, temp_a, home / "log_a", go);
    two.start(b, 2, cwd_b, temp_b, home / "log_b", go);
    const int pid_a = a.pid(), pid_b = b.pid();
    for (int i = 0; i < 3000 && !has_ended(a) && !has_ended(b); ++i) usleep(10 * 1000);
    write_file(go, "");
    RunResult ra = a.finish(""), rb = b.finish("");

    ASSERT_NE(ra.status == 1, rb.status == 1) << ra.err << rb.err;
    const bool a_refused = ra.status == 1;
    const RunResult& refused = a_refused ? ra : rb;
    const RunResult& patrolled = a_refused ? rb : ra;
    EXPECT_EQ(patrolled.status, 0) << patrolled.err;
    const std::string what = sharing.same_configuration ? "設定ファイル" : "ワークディレクトリ";
    const std::string held = sharing.same_configuration ? std::string("webpatrol.INI") : temp_a;
    const std::string holder = std::to_string(a_refused ? pid_b : pid_a);
    EXPECT_TRUE(refused.err == banner + what + "は別の巡回が使用中です (プロセス ID " + holder + "): " + held + "\n" ||
                refused.err == banner + what + "は別の巡回が使用中です: " + held + "\n")
        << refused.err;
    EXPECT_FALSE(file_exists(home / (a_refused ? "log_a" : "log_b")));  // it asked for nothing

    // Each board's pages are its own, up to its stored number, in its own
    // directory; the board of the run that refused is untouched.
    const int winner = a_refused ? 2 : 1, loser = a_refused ? 1 : 2;
    const std::string winner_cwd = a_refused ? cwd_b : cwd_a, loser_cwd = a_refused ? cwd_a : cwd_b;
    EXPECT_EQ(list_dir(winner_cwd + "/out" + std::to_string(winner)),
              (Strings{page_name(1), page_name(2), page_name(3)}));
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(read_file(winner_cwd + "/out" + std::to_string(winner) + "/" + page_name(k)), message_page(winner, k));
    EXPECT_FALSE(file_exists(loser_cwd + "/out" + std::to_string(loser)));
    const std::string stored = winner == 1 ? board(1, "3") + board(2, "0") : board(1, "0") + board(2, "3");
    EXPECT_EQ(read_file(winner_cwd + "/webpatrol.INI"), crlf(stored));
    if (!sharing.same_configuration) {
      EXPECT_EQ(read_file(loser_cwd + "/webpatrol.INI"), both);
    }
    for (const std::string& temp : {temp_a, temp_b}) EXPECT_EQ(work_files(temp), Strings{}) << temp;
    std::filesystem::remove(home / "log_a");
    std::filesystem::remove(home / "log_b");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sharing, TwoRunsAtOnce,
    testing::Values(Sharing{"configuration_and_work_directory", true, true},
                    Sharing{"configuration_only", true, false},
                    Sharing{"work_directory_only", false, true}),
    [](const testing::TestParamInfo<Sharing>& param) { return std::string(param.param.label); });

// Something other than a regular file planted at a lock file's name (a link,
// never followed, a directory, a FIFO) is a lock that cannot be taken: two
// runs that share the work directory, or the configuration, and start
// together through it both refuse before they write any work file, naming
// the lock file, and end with status 1.
TEST(PlantedLockFile, BothRunsRefuseWithoutTouchingAnything) {
  enum class Kind { link, directory, fifo };
  const struct {
    const char* label;
    bool work_lock;  // else the configuration's
    Kind kind;
  } cases[] = {
      {"link at _LOCK_.$$$", true, Kind::link},       {"directory at _LOCK_.$$$", true, Kind::directory},
      {"FIFO at _LOCK_.$$$", true, Kind::fifo},       {"link at webpatrol.LCK", false, Kind::link},
      {"directory at webpatrol.LCK", false, Kind::directory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TwoRunsHome two;
    const ScratchDir& home = two.home;
    const std::string cwd_a = home / "a", cwd_b = home / (c.work_lock ? "b" : "a");
    const std::string temp_a = home / "temp_a", temp_b = home / (c.work_lock ? "temp_a" : "temp_b");
    const std::string both = board(1, "0") + board(2, "0");
    write_file(cwd_a + "/webpatrol.INI", both);
    write_file(cwd_b + "/webpatrol.INI", both);
    const std::string planted = c.work_lock ? temp_a + "/_LOCK_.$$$" : cwd_a + "/webpatrol.LCK";
    write_file(home / "victim", "keep");
    switch (c.kind) {
      case Kind::link: ASSERT_EQ(symlink((home / "victim").c_str(), planted.c_str()), 0); break;
      case Kind::directory: ASSERT_EQ(mkdir(planted.c_str(), 0700), 0); break;
      case Kind::fifo: ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0); break;
    }
    ChildProcess a, b;
    two.start(a, 1, cwd_a, temp_a, home / "log_a");
    two.start(b, 2, cwd_b, temp_b, home / "log_b");
    const std::string shown = c.work_lock ? temp_a + "\\_LOCK_.$$$" : "webpatrol.LCK";
    for (ChildProcess* run : {&a, &b}) {
      const RunResult r = run->finish("");
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err, banner + "ロックファイルが通常のファイルではありません: " + shown + "\n");
    }
    EXPECT_FALSE(file_exists(home / "log_a"));  // neither asked for anything
    EXPECT_FALSE(file_exists(home / "log_b"));
    EXPECT_EQ(read_file(cwd_a + "/webpatrol.INI"), both);
    EXPECT_EQ(read_file(cwd_b + "/webpatrol.INI"), both);
    for (const std::string& temp : {temp_a, temp_b}) EXPECT_EQ(work_files(temp), Strings{}) << temp;
    EXPECT_EQ(read_file(home / "victim"), "keep");
    struct stat st;
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
  }
}

// Two runs that share nothing both patrol.
TEST(TwoRunsAtOnceSharingNothing, BothPatrol) {
  ScratchDir home;
  for (const char* d : {"a", "b", "pages"}) mkdir((home / d).c_str(), 0700);
  serve_index(home / "pages", 1);
  Environment env = {{"LC_ALL", "C"}, {"HOME", home.path()},
                     {"PATH", testing_support::stand_in_httpget_dir() + ":/usr/bin:/bin"},
                     {"STANDIN_PAGES", home / "pages"}, {"STANDIN_DELAY", "0.1"}};
  ChildProcess runs[2];
  for (int i = 0; i < 2; ++i) {
    const std::string dir = home / (i == 0 ? "a" : "b");
    write_file(dir + "/webpatrol.INI", board(1, "0"));
    env["TEMP"] = dir;
    env["STANDIN_LOG"] = dir + "/log";
    runs[i].start(WEBPATROL_EXE, {"1"}, dir, env, Streams::captured);
  }
  for (ChildProcess& run : runs) EXPECT_EQ(run.finish("").status, 0);
  for (const char* dir : {"a", "b"}) EXPECT_EQ(read_file(home / dir + "/webpatrol.INI"), crlf(board(1, "3")));
}

// A user who is not root, as cron or a timer runs their patrols: none of
// TEMP, TMP and TMPDIR set, and the program installed where they may not
// write. The work files go to their own directory in /tmp; a configuration
// in a directory they may not write is patrolled, but its number cannot be
// stored, which the run says, ending with status 1.
class NonRootUser : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() == 0) {
      // Root runs the user's patrols through setpriv, as that user.
      static const char user[] = "wpatrol-test";
      if (getpwnam(user) == nullptr &&
          testing_support::run_program("/usr/sbin/useradd",
                                       {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", user}, "/",
                                       {{"PATH", "/usr/sbin:/usr/bin:/bin"}})
                  .status != 0)
        GTEST_SKIP() << "no user to run as: useradd " << user << " failed";
      const passwd* entry = getpwnam(user);
      if (entry == nullptr) GTEST_SKIP() << "no user " << user;
      uid_ = entry->pw_uid;
      gid_ = entry->pw_gid;
    } else {
      uid_ = geteuid();
      gid_ = getegid();
    }
    // The scratch directory lets the user pass; the program's directory
    // belongs to root (or is closed to writing), the user's own to them.
    ASSERT_EQ(chmod(root_.path().c_str(), 0755), 0);
    prog_ = root_ / "bin";
    user_ = root_ / "user";
    read_only_ = root_ / "shared";
    for (const std::string& d : {prog_, user_, read_only_}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    std::filesystem::copy_file(WEBPATROL_EXE, prog_ + "/webpatrol");
    std::filesystem::copy_file(testing_support::stand_in_httpget_dir() + "/httpget.exe", prog_ + "/httpget.exe");
    for (const char* exe : {"/webpatrol", "/httpget.exe"}) ASSERT_EQ(chmod((prog_ + exe).c_str(), 0755), 0);
    ASSERT_EQ(chown(user_.c_str(), uid_, gid_), 0);
    mkdir((user_ + "/pages").c_str(), 0755);
    serve_index(user_ + "/pages", 1);
    serve_index(user_ + "/pages", 2);
    for (const std::string& d : {prog_, read_only_}) ASSERT_EQ(chmod(d.c_str(), 0555), 0);
    ASSERT_EQ(chown((user_ + "/pages").c_str(), uid_, gid_), 0);
  }

  RunResult run_as_user(const std::vector<std::string>& args, const std::string& cwd, const Environment& more = {}) {
    Environment env = {{"LC_ALL", "C"}, {"HOME", user_}, {"PATH", prog_ + ":/usr/bin:/bin"},
                       {"STANDIN_PAGES", user_ + "/pages"}, {"STANDIN_LOG", user_ + "/log"}};
    env.insert(more.begin(), more.end());
    if (geteuid() != 0) return testing_support::run_program(prog_ + "/webpatrol", args, cwd, env);
    std::vector<std::string> all = {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                    "--clear-groups", "--", prog_ + "/webpatrol"};
    all.insert(all.end(), args.begin(), args.end());
    return testing_support::run_program("/usr/bin/setpriv", all, cwd, env);
  }

  ScratchDir root_;
  std::string prog_, user_, read_only_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(NonRootUser, WorkFilesGoToTheirOwnDirectoryInTmp) {
  // Only this test works there: what it makes it removes again. The same
  // test of other suites on this machine works there too; they take turns,
  // so that none finds another's work files there or loses the directory
  // to another's cleanup.
  const std::string private_dir = "/tmp/webpatrol-" + std::to_string(uid_);
  struct Turn {
    int fd;
    ~Turn() {
      if (fd >= 0) close(fd);
    }
  } turn{open((private_dir + ".test-turn").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
  ASSERT_GE(turn.fd, 0);
  ASSERT_EQ(flock(turn.fd, LOCK_EX), 0);
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ignored;
      if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
  } cleanup{file_exists(private_dir) ? "" : private_dir};
  write_file(user_ + "/webpatrol.INI", board(1, "0"));
  ASSERT_EQ(chown((user_ + "/webpatrol.INI").c_str(), uid_, gid_), 0);
  // Another patrol of the user's may be using the directory right now; its
  // run then holds the lock for a moment, and this one takes its turn after
  // it.
  RunResult r;
  for (int tries = 0; tries < 50; ++tries) {
    r = run_as_user({"1"}, user_);
    if (r.err.find("ワークディレクトリは別の巡回が使用中です") == std::string::npos) break;
    usleep(100 * 1000);
  }
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(user_ + "/webpatrol.INI"), crlf(board(1, "3")));
  EXPECT_EQ(list_dir(user_ + "/out1"), (Strings{page_name(1), page_name(2), page_name(3)}));
  const std::string order = "Response-Header: \\tmp\\webpatrol-" + std::to_string(uid_) + "\\_RESHED_.$$$";
  EXPECT_NE(read_file(user_ + "/log").find(order), std::string::npos) << read_file(user_ + "/log");
  EXPECT_EQ(list_dir(private_dir), Strings{"_LOCK_.$$$"});
}

TEST_F(NonRootUser, NumberThatCannotBeStoredIsReported) {
  std::string out_dir = user_ + "/out1";
  std::replace(out_dir.begin(), out_dir.end(), '/', '\\');
  const std::string before = "@1\nURL=http://bbs.test/1/\nMAXNO_KEY=No\\.\nREQUEST_URL=http://bbs.test/1/?no=%%%\n"
                             "OUTDIR=" + out_dir + "\nLASTNO=0\n";
  ASSERT_EQ(chmod(read_only_.c_str(), 0755), 0);
  write_file(read_only_ + "/webpatrol.INI", before);
  ASSERT_EQ(chmod(read_only_.c_str(), 0555), 0);
  // A work directory of its own: the other test of the user works in /tmp.
  RunResult r = run_as_user({"1"}, read_only_, {{"TEMP", user_}});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string reason = "設定ファイルに LASTNO を保存できませんでした: webpatrol.INI: Permission denied\n";
  EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), reason.size())), reason) << r.err;
  EXPECT_EQ(list_dir(user_ + "/out1"), (Strings{page_name(1), page_name(2), page_name(3)}));
  EXPECT_EQ(read_file(read_only_ + "/webpatrol.INI"), before);
  EXPECT_EQ(list_dir(read_only_), Strings{"webpatrol.INI"});
}

}  // namespace
