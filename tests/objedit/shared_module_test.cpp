// Renaming runs of the built extmend meeting what this host has besides
// them: other runs on the same module, other users in the module's
// directory, a kill at any moment, and the module's permissions.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/objedit/omf_bytes.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using omf_bytes::extdef;
using omf_bytes::name;
using omf_bytes::record;
using testing_support::ChildProcess;
using testing_support::Environment;
using testing_support::list_dir;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

namespace {

const Environment environment = {{"LC_ALL", "C"}, {"ASAN_OPTIONS", "detect_leaks=0"}};

// A module of `count` names "_name_N" in EXTDEF records of about 1 KB.
std::string moduleOfNames(int count) {
  std::string out = record(0x80, name("shared.asm")), body;
  for (int i = 0; i < count; ++i) {
    std::string entry = name("_name_" + std::to_string(i)) + '\0';
    if (body.size() + entry.size() > 1024) {
      out += record(extdef, body);
      body.clear();
    }
    body += entry;
  }
  return out + record(extdef, body) + record(0x8A, std::string(1, '\0'));
}

// The names of a module file in order; every record must check.
std::vector<std::string> namesOf(const std::string& bytes) {
  std::vector<std::string> names;
  for (const omf_bytes::Record& r : omf_bytes::records(bytes)) {
    EXPECT_TRUE(r.checks()) << "record at " << r.offset;
    if (r.type == extdef)
      for (const omf_bytes::Entry& e : omf_bytes::entries(r).entries) names.push_back(e.name);
  }
  return names;
}

// Whether every name of the module carries this prefix on the original.
bool allNamed(const std::string& bytes, const std::string& prefix, int count) {
  std::vector<std::string> names = namesOf(bytes);
  if (names.size() != static_cast<std::size_t>(count)) return false;
  for (int i = 0; i < count; ++i)
    if (names[i] != prefix + "_name_" + std::to_string(i)) return false;
  return true;
}

// A new file under the name: a write into the file it names could reach
// the backup, a second name of the same file.
void writeNew(const std::string& path, const std::string& bytes) {
  std::remove(path.c_str());
  write_file(path, bytes);
}

bool isLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Two runs with other prefixes, started together, end as if one had run
// after the other: both edits applied, and the backup holding the module as
// the second run loaded it.
TEST(SharedModule, TwoRunsAtOnceTakeTurns) {
  constexpr int names = 3000;
  const std::string original = moduleOfNames(names);
  ScratchDir dir;
  const std::string object = dir / "M.OBJ", backup = dir / "M.ob_";
  int a_first = 0;
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    writeNew(object, original);
    std::remove(backup.c_str());
    ChildProcess a, b;
    a.start(EXTMEND_EXE, {"M.OBJ", "=A_*"}, dir.path(), environment, testing_support::Streams::captured);
    b.start(EXTMEND_EXE, {"M.OBJ", "=B_*"}, dir.path(), environment, testing_support::Streams::captured);
    RunResult ra = a.finish(""), rb = b.finish("");
    const std::string done = "Renamed 3000 external symbols\nUpdate object file 'M.OBJ'\n";
    EXPECT_EQ(ra.status, 0);
    EXPECT_EQ(rb.status, 0);
    EXPECT_NE(ra.out.find(done), std::string::npos) << ra.out;
    EXPECT_NE(rb.out.find(done), std::string::npos) << rb.out;
    const std::string now = read_file(object), kept = read_file(backup);
    if (allNamed(now, "B_A_", names)) {
      ++a_first;
      EXPECT_TRUE(allNamed(kept, "A_", names));
    } else {
      EXPECT_TRUE(allNamed(now, "A_B_", names)) << "one edit is lost";
      EXPECT_TRUE(allNamed(kept, "B_", names));
    }
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"M.OBJ", "M.ob_"}));
    if (testing::Test::HasFailure()) break;
  }
  RecordProperty("first_runs_of_A", a_first);
}

// Runs as another user in `action`, in a child process: as nobody when this
// process may become it, else as this user (the links are the same).
template <class Action>
void asAnotherUser(Action action) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!testing_support::become_nobody_if_root()) _exit(3);
    _exit(action() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the planting child failed";
}

// In a directory everyone may write (and no sticky bit to save a victim),
// another user plants links at every name the run might use: the work file
// names of earlier versions and the backup. None is followed; the leftovers
// of killed runs block nothing either.
TEST(SharedModule, PlantedLinksAreNeverFollowed) {
  ScratchDir scratch;
  ASSERT_EQ(chmod(scratch.path().c_str(), 0711), 0);
  const std::string shared = scratch / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  const std::string original = read_file(omf_bytes::module_path("externs_and_publics.obj"));
  write_file(shared + "/M.OBJ", original);
  write_file(scratch / "precious", "precious");
  ASSERT_EQ(chmod((scratch / "precious").c_str(), 0666), 0);
  std::vector<std::string> planted;
  asAnotherUser([&] {
    bool ok = symlink((scratch / "precious").c_str(), (shared + "/M.ob_").c_str()) == 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
      const std::string target = scratch / (std::string("made_") + digit);
      ok = ok && symlink(target.c_str(), (shared + "/EXTMEND" + digit + ".$$$").c_str()) == 0;
    }
    // A run killed earlier left its work file.
    ok = ok && symlink((scratch / "made_x").c_str(), (shared + "/M.OBJ.~leftover").c_str()) == 0;
    return ok;
  });
  RunResult r = testing_support::run_program(EXTMEND_EXE, {"M.OBJ", "=P*"}, shared, environment);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Update object file 'M.OBJ'"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(scratch / "precious"), "precious");
  EXPECT_EQ(list_dir(scratch.path()), (std::vector<std::string>{"precious", "shared"}));
  EXPECT_FALSE(isLink(shared + "/M.OBJ"));
  EXPECT_EQ(namesOf(read_file(shared + "/M.OBJ")),
            (std::vector<std::string>{"P_puts", "P_exit", "P__acrt_iob", "Pprintf_hook"}));
  // The planted backup link was a name in a directory the victim may
  // write: it was removed, never written through, and the backup made.
  EXPECT_FALSE(isLink(shared + "/M.ob_"));
  EXPECT_EQ(read_file(shared + "/M.ob_"), original);
  for (char digit = '0'; digit <= '9'; ++digit)
    EXPECT_TRUE(isLink(shared + "/EXTMEND" + digit + ".$$$"));
  EXPECT_TRUE(isLink(shared + "/M.OBJ.~leftover"));
}

// In a sticky directory everyone may write, as /tmp is, the backup's name
// may hold what the run can neither remove nor replace: another user's file,
// link, FIFO or directory, or a directory of the run's own. Then no backup
// can be made, and the run changes nothing: it names the backup and the
// reason and ends with status 1. As root the run is made by a second user,
// since root may replace anything there; otherwise only the run's own
// directory can be planted.
TEST(SharedModule, BackupNameThatCannotBeReplacedStopsTheRun) {
  const bool root = geteuid() == 0;
  const uid_t runner = root ? 54321 : geteuid();
  const gid_t runner_group = root ? 54321 : getegid();
  const std::string original = read_file(omf_bytes::module_path("externs_and_publics.obj"));
  struct Case {
    const char* what;
    bool theirs;  // planted by another user
    mode_t type;
    bool (*plant)(const std::string& path, const std::string& elsewhere);
  };
  const Case cases[] = {
      {"their file", true, S_IFREG,
       [](const std::string& path, const std::string&) {
         int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
         bool ok = fd >= 0 && write(fd, "theirs", 6) == 6;
         return close(fd) == 0 && ok;
       }},
      {"their link", true, S_IFLNK,
       [](const std::string& path, const std::string& elsewhere) {
         return symlink(elsewhere.c_str(), path.c_str()) == 0;
       }},
      {"their FIFO", true, S_IFIFO,
       [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0644) == 0; }},
      {"their directory", true, S_IFDIR,
       [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0755) == 0; }},
      {"own directory", false, S_IFDIR,
       [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0755) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.theirs && !root) continue;  // no second user to plant it
    ScratchDir scratch;
    ASSERT_EQ(chmod(scratch.path().c_str(), 0711), 0);
    const std::string exe = scratch / "extmend", shared = scratch / "shared", backup = shared + "/M.ob_";
    std::filesystem::copy_file(EXTMEND_EXE, exe);
    ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    write_file(shared + "/M.OBJ", original);
    ASSERT_EQ(chown((shared + "/M.OBJ").c_str(), runner, runner_group), 0);
    const std::string elsewhere = scratch / "theirs";
    if (c.theirs) {
      asAnotherUser([&] { return c.plant(backup, elsewhere); });
    } else {
      ASSERT_TRUE(c.plant(backup, elsewhere));
      ASSERT_EQ(lchown(backup.c_str(), runner, runner_group), 0);
    }
    std::vector<std::string> args = {"M.OBJ", "=P*"};
    RunResult r;
    if (root) {
      args.insert(args.begin(), {"--reuid=" + std::to_string(runner), "--regid=" + std::to_string(runner_group),
                                 "--clear-groups", "--", exe});
      r = testing_support::run_program("/usr/bin/setpriv", args, shared, environment);
    } else {
      r = testing_support::run_program(exe, args, shared, environment);
    }
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Cannot make backup file 'M.ob_': "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Update object file"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(shared + "/M.OBJ"), original);
    EXPECT_EQ(list_dir(shared), (std::vector<std::string>{"M.OBJ", "M.ob_"}));
    struct stat kept;
    ASSERT_EQ(lstat(backup.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & S_IFMT, c.type);
    if (c.type == S_IFREG) {
      EXPECT_EQ(read_file(backup), "theirs");
    }
  }
}

// The new module keeps the permission bits of the old one, and its owner
// and group where the run may set them (as root).
TEST(SharedModule, PermissionsOwnerAndGroupSurvive) {
  ScratchDir dir;
  const std::string object = dir / "M.OBJ";
  const std::string original = read_file(omf_bytes::module_path("externs_and_publics.obj"));
  write_file(object, original);
  ASSERT_EQ(chmod(object.c_str(), 0604), 0);
  struct stat before;
  ASSERT_EQ(stat(object.c_str(), &before), 0);
  const passwd* nobody = getpwnam("nobody");
  const bool give_away = geteuid() == 0 && nobody != nullptr;
  if (give_away) {
    ASSERT_EQ(chown(object.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  RunResult r = testing_support::run_program(EXTMEND_EXE, {"M.OBJ", "=P*"}, dir.path(), environment);
  ASSERT_EQ(r.status, 0) << r.out;
  struct stat after, kept;
  ASSERT_EQ(stat(object.c_str(), &after), 0);
  ASSERT_EQ(stat((dir / "M.ob_").c_str(), &kept), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file, put in place
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(kept.st_mode & 07777, 0604u);
  if (give_away) {
    EXPECT_EQ(after.st_uid, nobody->pw_uid);
    EXPECT_EQ(after.st_gid, nobody->pw_gid);
  }
}

long killAfterSystemCalls(const std::string& dir, const std::vector<std::string>& args, long calls) {
  return testing_support::kill_after_system_calls(EXTMEND_EXE, args, dir, environment, calls);
}

// Killed before one of its system calls, a renaming run leaves the module
// under its name, old or new, and the backup holding the old one whenever
// the new one is in place. What a killed run leaves blocks no later run.
TEST(SharedModule, KilledAtAnyMomentLeavesTheModule) {
  ScratchDir dir;
  const std::string object = dir / "M.OBJ", backup = dir / "M.ob_";
  const std::string old_module = read_file(omf_bytes::module_path("externs_and_publics.obj"));
  write_file(object, old_module);
  write_file(backup, "older backup");
  const long whole = killAfterSystemCalls(dir.path(), {"M.OBJ", "=P*"}, -1);
  if (whole < 0) GTEST_SKIP() << "this host does not let a test trace its child";
  ASSERT_LT(whole, 5000);
  const std::string new_module = read_file(object);
  ASSERT_NE(new_module, old_module);
  ASSERT_EQ(read_file(backup), old_module);
  int old_seen = 0, new_seen = 0;
  // Files change only near the end of the run: each of its last calls is
  // tried, of the start-up before them every sixteenth.
  const long tail = whole > 64 ? whole - 64 : 0;
  for (long calls = 0; calls < whole; calls += calls < tail ? 16 : 1) {
    SCOPED_TRACE("killed at system call " + std::to_string(calls + 1));
    writeNew(object, old_module);
    writeNew(backup, "older backup");
    // A run can end on its own short of the count (the sanitizers' runtime
    // spins on sched_yield at exit a varying number of times): it did its
    // whole work then.
    const long entered = killAfterSystemCalls(dir.path(), {"M.OBJ", "=P*"}, calls);
    ASSERT_LE(entered, calls);
    ASSERT_TRUE(testing_support::file_exists(object));
    const std::string now = read_file(object);
    if (entered < calls) {
      ASSERT_EQ(now, new_module);
    }
    if (now == new_module) {
      ++new_seen;
      EXPECT_EQ(read_file(backup), old_module);
    } else {
      ++old_seen;
      EXPECT_EQ(now, old_module);
    }
    // Work files of killed runs may stay, under their own names only.
    for (const std::string& left : list_dir(dir.path()))
      EXPECT_TRUE(left == "M.OBJ" || left == "M.ob_" || left.rfind("M.OBJ.~", 0) == 0 ||
                  left.rfind("M.ob_.~", 0) == 0)
          << left;
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  writeNew(object, old_module);
  RunResult r = testing_support::run_program(EXTMEND_EXE, {"M.OBJ", "=P*"}, dir.path(), environment);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(object), new_module);
  // The run removed what the killed ones left for the module and its backup.
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"M.OBJ", "M.ob_"}));
}

}  // namespace
