// End-to-end runs of the built extmend in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>

#ifndef __has_feature
#define __has_feature(x) 0
#endif

#include "tests/objedit/omf_bytes.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/shift_jis.h"

using omf_bytes::extdef;
using omf_bytes::name;
using omf_bytes::pubdef;
using omf_bytes::raw;
using omf_bytes::record;
using testing_support::file_exists;
using testing_support::list_dir;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::sjis;
using testing_support::write_file;

namespace {

const std::string banner =
    "EXTMEND - external symbol renamer for OMF object files, version 0.03\n"
    "Lists and renames EXTDEF and PUBDEF names by regular expression.\n"
    "\n";

class ExtmendRun : public testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& args) {
    return testing_support::run_program(EXTMEND_EXE, args, dir_.path(),
                                        {{"LC_ALL", "C"}, {"PATH", "/usr/bin:/bin"},
                                         {"HOME", dir_.path()}, {"TEMP", dir_.path()}});
  }
  // Copies an assembled module into the scratch directory.
  std::string place(const std::string& module, const std::string& as) {
    std::string bytes = read_file(omf_bytes::module_path(module));
    write_file(dir_ / as, bytes);
    return bytes;
  }
  ScratchDir dir_;
};

// The seven names of externs_and_publics.asm in file order.
const std::string all_names =
    "PUBDEF: _main\nPUBDEF: _helper\nPUBDEF: _table\n"
    "EXTDEF: _puts\nEXTDEF: _exit\nEXTDEF: __acrt_iob\nEXTDEF: printf_hook\n";

TEST_F(ExtmendRun, NoArgumentsGivesUsage) {
  RunResult r = run({});
  EXPECT_EQ(r.out, banner +
                       "usage> extmend <object file name> [symbol] =[format] ...\n\n"
                       "    symbol ...... regular expression\n"
                       "    format ...... [prefix][*][suffix]\n\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(ExtmendRun, Listings) {
  place("externs_and_publics.obj", "MOD.OBJ");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"MOD.OBJ"}, "Listing of external symbols\n\n" + all_names},
      {{"MOD.OBJ", "^_[hm]", "!_"},
       "Listing of external symbols /^_[hm]/\n\nPUBDEF: _main\nPUBDEF: _helper\n"
       "\nListing of external symbols /!_/\n\n"},
      {{"MOD.OBJ", "hook", "!^_"},
       "Listing of external symbols /hook/\n\nEXTDEF: printf_hook\n"
       "\nListing of external symbols /!^_/\n\nEXTDEF: printf_hook\n"},
      {{"MOD.OBJ", "nothing"}, "Listing of external symbols /nothing/\n\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.out, banner + c.out) << testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"MOD.OBJ"});
}

TEST_F(ExtmendRun, ShiftJisNamesAndPatterns) {
  place("sjis_names.obj", "J.OBJ");
  RunResult r = run({"J.OBJ", sjis("JIS名$")});
  EXPECT_EQ(r.out, banner + "Listing of external symbols /" + sjis("JIS名$") + "/\n\nEXTDEF: _" +
                       sjis("シフトJIS名") + "\n");
  r = run({"J.OBJ", sjis("公開"), "=*_" + sjis("改")});
  EXPECT_EQ(r.out, banner + "Renamed 1 external symbols /" + sjis("公開") +
                       "/\nUpdate object file 'J.OBJ'\n");
  r = run({"J.OBJ"});
  EXPECT_EQ(r.out, banner + "Listing of external symbols\n\nPUBDEF: " + sjis("公開_entry_改") +
                       "\nEXTDEF: _" + sjis("シフトJIS名") + "\n");
}

// Patterns that take a plain backtracking search exponential or cubic time
// on long names are decided on every name, listed and renamed alike.
// Typed on a UTF-8 terminal, a pattern and a format are UTF-8 and are taken
// as the Shift-JIS they stand for, as the console shows the names; the file
// name is a host name, UTF-8 in any locale.
TEST_F(ExtmendRun, PatternsFollowTheLocaleFileNamesAreHostNames) {
  place("sjis_names.obj", "名前.OBJ");
  RunResult r = testing_support::run_program(EXTMEND_EXE, {"名前.OBJ", "JIS名$", "=新*"}, dir_.path(),
                                             {{"LANG", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.out, "EXTMEND - external symbol renamer for OMF object files, version 0.03\n"
                   "Lists and renames EXTDEF and PUBDEF names by regular expression.\n\n"
                   "Renamed 1 external symbols /JIS名$/\nUpdate object file '名前.OBJ'\n");
  EXPECT_EQ(r.status, 0);
  r = run({"名前.OBJ", sjis("^新_シフト")});
  EXPECT_EQ(r.out, banner + "Listing of external symbols /" + sjis("^新_シフト") + "/\n\nEXTDEF: " +
                       sjis("新_シフトJIS名") + "\n");
  // A file name that is not UTF-8 names nothing this host can have made.
  r = run({sjis("名前.OBJ")});
  EXPECT_EQ(r.out, banner + "Cannot use file name '\\x96\\xBC\\x91O.OBJ': Invalid or incomplete multibyte or wide "
                            "character\n");
  EXPECT_EQ(r.status, 1);
}

// NASM writes a public past 64 KiB in a 32-bit PUBDEF (0x91): renamed with
// the one below it, not left half done.
TEST_F(ExtmendRun, ThirtyTwoBitPublics) {
  place("big32.obj", "BIG32.OBJ");
  RunResult r = run({"BIG32.OBJ", "^_", "=X*"});
  EXPECT_EQ(r.out, banner + "Renamed 2 external symbols /^_/\nUpdate object file 'BIG32.OBJ'\n");
  r = run({"BIG32.OBJ"});
  EXPECT_EQ(r.out, banner + "Listing of external symbols\n\nPUBDEF: X_Low32\nPUBDEF: X_High32\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(ExtmendRun, HardPatternsOnLongNames) {
  const std::string only_a(200, 'a'), ends_in_b = std::string(150, 'a') + "b";
  write_file(dir_ / "LONG.OBJ", record(extdef, name(only_a) + '\0' + name(ends_in_b) + '\0'));
  for (const std::string pattern : {".*a.*a.*b", "(a*)*[b]"}) {
    RunResult r = run({"LONG.OBJ", pattern});
    EXPECT_EQ(r.out, banner + "Listing of external symbols /" + pattern + "/\n\nEXTDEF: " + ends_in_b + "\n")
        << pattern;
    EXPECT_EQ(r.status, 0);
    r = run({"LONG.OBJ", "!" + pattern});
    EXPECT_EQ(r.out, banner + "Listing of external symbols /!" + pattern + "/\n\nEXTDEF: " + only_a + "\n")
        << pattern;
  }
  RunResult r = run({"LONG.OBJ", "(a*)*[b]", "=x*"});
  EXPECT_EQ(r.out, banner + "Renamed 1 external symbols /(a*)*[b]/\nUpdate object file 'LONG.OBJ'\n");
  EXPECT_EQ(r.status, 0);
  r = run({"LONG.OBJ", ".*a.*a.*b$"});
  EXPECT_EQ(r.out, banner + "Listing of external symbols /.*a.*a.*b$/\n\nEXTDEF: x" + ends_in_b + "\n");
}

TEST_F(ExtmendRun, RenamingPasses) {
  struct Case {
    std::vector<std::string> args;
    std::string messages;
    std::string listing;  // of the module afterwards
  } cases[] = {
      {{"=P*"}, "Renamed 7 external symbols\n",
       "PUBDEF: P_main\nPUBDEF: P_helper\nPUBDEF: P_table\nEXTDEF: P_puts\nEXTDEF: P_exit\n"
       "EXTDEF: P__acrt_iob\nEXTDEF: Pprintf_hook\n"},
      // The second pass sees what the first left.
      {{"_m", "=P*", "=Q*"}, "Renamed 1 external symbols /_m/\nRenamed 1 external symbols /_m/\n",
       "PUBDEF: QP_main\nPUBDEF: _helper\nPUBDEF: _table\nEXTDEF: _puts\nEXTDEF: _exit\n"
       "EXTDEF: __acrt_iob\nEXTDEF: printf_hook\n"},
      {{"=P*", "_m", "=Q*", "cd"},
       "Renamed 7 external symbols\nRenamed 1 external symbols /_m/\n",
       "PUBDEF: QP_main\nPUBDEF: P_helper\nPUBDEF: P_table\nEXTDEF: P_puts\nEXTDEF: P_exit\n"
       "EXTDEF: P__acrt_iob\nEXTDEF: Pprintf_hook\n"},
      {{"!^_", "=*@4"}, "Renamed 1 external symbols /!^_/\n",
       "PUBDEF: _main\nPUBDEF: _helper\nPUBDEF: _table\nEXTDEF: _puts\nEXTDEF: _exit\n"
       "EXTDEF: __acrt_iob\nEXTDEF: printf_hook@4\n"},
      {{"^_[a-z]+$", "=NEW"}, "Renamed 5 external symbols /^_[a-z]+$/\n",
       "PUBDEF: NEW\nPUBDEF: NEW\nPUBDEF: NEW\nEXTDEF: NEW\nEXTDEF: NEW\n"
       "EXTDEF: __acrt_iob\nEXTDEF: printf_hook\n"},
      {{"hook", "="}, "Renamed 1 external symbols /hook/\n",
       "PUBDEF: _main\nPUBDEF: _helper\nPUBDEF: _table\nEXTDEF: _puts\nEXTDEF: _exit\n"
       "EXTDEF: __acrt_iob\nEXTDEF: \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::string original = place("externs_and_publics.obj", "MOD.OBJ");
    std::vector<std::string> args{"MOD.OBJ"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run(args);
    EXPECT_EQ(r.out, banner + c.messages + "Update object file 'MOD.OBJ'\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir_ / "MOD.ob_"), original);
    EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"MOD.OBJ", "MOD.ob_"}));
    for (const omf_bytes::Record& rec : omf_bytes::records(read_file(dir_ / "MOD.OBJ")))
      EXPECT_TRUE(rec.checks());
    EXPECT_EQ(run({"MOD.OBJ"}).out, banner + "Listing of external symbols\n\n" + c.listing);
  }
}

TEST_F(ExtmendRun, StarKeepsEveryNameAndStillRewrites) {
  // Wrong checksums in the symbol records: "=*" renames each name to itself,
  // and the rewritten records get fresh checksums; the others keep theirs.
  std::string bytes = omf_bytes::recordWithChecksum(0x88, "x", 0x99) +
                      omf_bytes::recordWithChecksum(extdef, name("_a") + '\0', 0x11) +
                      omf_bytes::recordWithChecksum(pubdef, "\x01\x01" + name("_b") + raw("\0\0\0"), 0);
  write_file(dir_ / "S.OBJ", bytes);
  write_file(dir_ / "S.ob_", "an older backup");
  RunResult r = run({"S.OBJ", "=*"});
  EXPECT_EQ(r.out, banner + "Renamed 2 external symbols\nUpdate object file 'S.OBJ'\n");
  EXPECT_EQ(read_file(dir_ / "S.ob_"), bytes);
  EXPECT_EQ(read_file(dir_ / "S.OBJ"),
            omf_bytes::recordWithChecksum(0x88, "x", 0x99) + record(extdef, name("_a") + '\0') +
                record(pubdef, "\x01\x01" + name("_b") + std::string("\0\0\0", 3)));
}

TEST_F(ExtmendRun, NothingRenamedTouchesNothing) {
  write_file(dir_ / "E.obj", "");
  std::string original = place("externs_and_publics.obj", "M.obj");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"M", "nomatch", "=P*", "=Q*"},
       "Renamed 0 external symbols /nomatch/\nRenamed 0 external symbols /nomatch/\n"},
      {{"E"}, "Listing of external symbols\n\n"},
      {{"E", "=P*"}, "Renamed 0 external symbols\n"},
      {{"M.obj", "!.", "=P*"}, "Renamed 0 external symbols /!./\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.out, banner + c.out) << testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"E.obj", "M.obj"}));
  EXPECT_EQ(read_file(dir_ / "M.obj"), original);
  EXPECT_EQ(read_file(dir_ / "E.obj"), "");
}

TEST_F(ExtmendRun, ObjectAndBackupPaths) {
  struct Case {
    std::string argument, objectPath;
    std::string object, backup;  // host paths under the scratch dir
  } cases[] = {
      {"FOO", "FOO.obj", "FOO.obj", "FOO.ob_"},
      {"FOO.OBJ", "FOO.OBJ", "FOO.OBJ", "FOO.ob_"},
      {"A.B.OBJ", "A.B.OBJ", "A.B.OBJ", "A.ob_"},
      // Only a full stop of the file name counts: the backup stays beside it.
      {"SRC.V2\\FOO.OBJ", "SRC.V2\\FOO.OBJ", "SRC.V2/FOO.OBJ", "SRC.V2/FOO.ob_"},
      {"SRC.V2\\FOO", "SRC.V2\\FOO.obj", "SRC.V2/FOO.obj", "SRC.V2/FOO.ob_"},
      {"..\\up.v\\LIB.X", "..\\up.v\\LIB.X", "up.v/LIB.X", "up.v/LIB.ob_"},
      // The file name is a host name, in UTF-8; as Shift-JIS 表 ends in 0x5C,
      // which is no directory separator.
      {"表.d\\表", sjis("表.d\\表.obj"), "表.d/表.obj", "表.d/表.ob_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ScratchDir scratch;
    std::filesystem::create_directories(scratch / "work");
    for (const char* d : {"SRC.V2", "up.v"}) std::filesystem::create_directories(scratch / d);
    std::filesystem::create_directories(scratch / "表.d");
    std::string original = read_file(omf_bytes::module_path("externs_and_publics.obj"));
    write_file(scratch / c.object, original);
    RunResult r = testing_support::run_program(EXTMEND_EXE, {c.argument, "_main", "=X*"},
                                               c.argument.rfind("..", 0) == 0 ? scratch / "work"
                                                                              : scratch.path(),
                                               {{"LC_ALL", "C"}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Update object file '" + c.objectPath + "'\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(read_file(scratch / c.backup), original);
    EXPECT_NE(read_file(scratch / c.object), original);
  }
}

TEST_F(ExtmendRun, RefusedBeforeAnyFileIsTouched) {
  std::string original = place("externs_and_publics.obj", "M.OBJ");
  write_file(dir_ / "K.OB_", original);
  write_file(dir_ / "k.ob_", original);
  std::string body;  // a record of 65,535: no name in it can grow
  for (int i = 0; i < 254; ++i) body += name(std::string(255, 'a')) + '\x01';
  body += name(std::string(254, 'z')) + '\x01';
  write_file(dir_ / "FULL.OBJ", record(extdef, name("_x") + '\0') + record(extdef, body));
  write_file(dir_ / "CUT.OBJ", original.substr(0, original.size() - 1));
  write_file(dir_ / "BROKEN.OBJ", record(extdef, name("_x") + '\0') + record(extdef, name("_y")));
  std::string long_name(124, 'n');
  const std::string too_long = "!" + std::string(5000, 'a');
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"K.OB_", "=P*"}, "Cannot make backup of file 'K.OB_' under its own name\n"},
      {{"k.ob_", "x", "=P*"}, "Cannot make backup of file 'k.ob_' under its own name\n"},
      {{"M.OBJ", "_main", "=*" + std::string(251, 's')},
       "New name for '_main' is over 255 bytes\n"},
      {{"M.OBJ", "=" + std::string(256, 'N')}, "New name for '_main' is over 255 bytes\n"},
      // The first pass edits the module in memory; the second fails, so
      // nothing is written.
      {{"FULL.OBJ", "_x", "=P*", "z", "=*1"},
       "Renamed 1 external symbols /_x/\nRenaming '" + std::string(254, 'z') +
           "' makes its record over 65535 bytes\n"},
      {{"CUT.OBJ"}, "Record cut short at offset " + std::to_string(
                        omf_bytes::records(original).back().offset) + " of file 'CUT.OBJ'\n"},
      {{"CUT.OBJ", "=P*"}, "Record cut short at offset " + std::to_string(
                               omf_bytes::records(original).back().offset) +
                               " of file 'CUT.OBJ'\n"},
      // A symbol record whose entries overrun it: nothing is listed, not
      // even a heading, and nothing renamed.
      {{"BROKEN.OBJ"}, "Broken symbol record at offset 8 of file 'BROKEN.OBJ'\n"},
      {{"BROKEN.OBJ", "_x", "=P*"}, "Broken symbol record at offset 8 of file 'BROKEN.OBJ'\n"},
      {{long_name}, "File name too long '" + long_name + "'\n"},
      // A pattern the matcher refuses (too long) decides nothing, so even
      // inverted it selects no name.
      {{"M.OBJ", too_long, "=P*"}, "Pattern too complex to test on name '_main'\n"},
      {{"M.OBJ", too_long}, "Listing of external symbols /" + too_long +
                                "/\n\nPattern too complex to test on name '_main'\n"},
      {{"MISSING", "=P*"}, "Cannot open file 'MISSING.obj'\n"},
  };
  std::vector<std::string> files = list_dir(dir_.path());
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.out, banner + c.out) << testing::PrintToString(c.args).substr(0, 80);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(list_dir(dir_.path()), files);
  }
  EXPECT_EQ(read_file(dir_ / "M.OBJ"), original);
  EXPECT_EQ(read_file(dir_ / "K.OB_"), original);
  // Listing a file named like a backup is harmless.
  EXPECT_EQ(run({"K.OB_", "_main"}).status, 0);
  // 123 characters and ".obj" still fit the 127 of a path.
  EXPECT_EQ(run({std::string(123, 'n')}).out,
            banner + "Cannot open file '" + std::string(123, 'n') + ".obj'\n");
}

TEST_F(ExtmendRun, RunningOutOfMemoryTouchesNothing) {
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's own reservations do not fit an address-space limit";
#endif
  std::string big;  // 6.5 MB of records
  for (int i = 0; i < 100; ++i) big += record(0x88, std::string(65000, 'x'));
  big += record(extdef, name("_a") + '\0');
  write_file(dir_ / "BIG.OBJ", big);
  RunResult r = testing_support::run_program(
      "/bin/sh", {"-c", "ulimit -v 6000 && exec \"$0\" BIG.OBJ =P*", EXTMEND_EXE}, dir_.path(),
      {{"LC_ALL", "C"}});
  EXPECT_EQ(r.out, banner + "Not enough memory\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"BIG.OBJ"});
  EXPECT_EQ(read_file(dir_ / "BIG.OBJ"), big);
}

// Under a limit on the size of files (RLIMIT_FSIZE) the module's work file
// cannot be written: the run says so and ends with status 1, and leaves the
// module as it was and nothing beside it.
TEST_F(ExtmendRun, LimitOnFileSizesFailsTheWrite) {
  std::string big;  // 65 KB of records
  for (int i = 0; i < 10; ++i) big += record(0x88, std::string(6500, 'x'));
  big += record(extdef, name("_a") + '\0');
  write_file(dir_ / "BIG.OBJ", big);
  RunResult r = testing_support::run_program("/usr/bin/prlimit", {"--fsize=32768", EXTMEND_EXE, "BIG.OBJ", "=P*"},
                                             dir_.path(), {{"LC_ALL", "C"}});
  EXPECT_EQ(r.out, banner + "Renamed 1 external symbols\nCannot create file 'BIG.OBJ'\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"BIG.OBJ"});
  EXPECT_EQ(read_file(dir_ / "BIG.OBJ"), big);
}

}  // namespace
