// The write of a renaming run under a failure of each file operation in
// turn: the object file is always under its name, either the whole old
// module or the whole new one; once it is the new one the backup holds the
// old one; and no work file is ever left.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "objedit/extmend.h"
#include "tests/objedit/omf_bytes.h"
#include "tests/support/fault_loop.h"
#include "tests/support/files.h"

using testing_support::file_exists;
using testing_support::list_dir;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

namespace {

struct Outcome {
  int status;
  std::string out;
};

Outcome runRename(const std::string& objectPath) {
  std::string program = "extmend", object = objectPath, format = "=P*";
  char* argv[] = {program.data(), object.data(), format.data(), nullptr};
  testing::internal::CaptureStdout();
  int status = run_extmend(3, argv);
  return {status, testing::internal::GetCapturedStdout()};
}

TEST(WriteFaults, EveryFailingOperationLeavesAWholeModule) {
  std::string old_module = read_file(omf_bytes::module_path("externs_and_publics.obj"));
  // The new module, as a run without faults writes it.
  std::string new_module;
  {
    ScratchDir dir;
    write_file(dir / "M.OBJ", old_module);
    ASSERT_EQ(runRename(dir / "M.OBJ").status, 0);
    new_module = read_file(dir / "M.OBJ");
    ASSERT_NE(new_module, old_module);
  }
  for (bool old_backup : {false, true}) {
    SCOPED_TRACE(old_backup ? "older backup" : "no backup");
    std::optional<ScratchDir> dir;  // a fresh one for each run
    std::string object, backup;
    testing_support::for_each_failing_operation(
        [&] {
          dir.emplace();
          object = *dir / "M.OBJ";
          backup = *dir / "M.ob_";
          write_file(object, old_module);
          if (old_backup) write_file(backup, "older backup");
          return runRename(object);
        },
        [&](long, const Outcome& o) {
          ASSERT_TRUE(file_exists(object));
          const std::string now = read_file(object);
          if (o.status == 0) {
            EXPECT_EQ(now, new_module);
            EXPECT_NE(o.out.find("Update object file '" + object + "'"), std::string::npos);
            // A failed link is made up for by a copy.
            EXPECT_EQ(read_file(backup), old_module);
          } else {
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(now, old_module);
            EXPECT_TRUE(o.out.find("Cannot create file '" + object + "'") != std::string::npos ||
                        o.out.find("Cannot open file '" + object + "'") != std::string::npos ||
                        o.out.find("Cannot make backup file '" + backup + "': ") != std::string::npos)
                << o.out;
            if (file_exists(backup)) {
              const std::string kept = read_file(backup);
              EXPECT_TRUE(kept == old_module || kept == "older backup");
            }
          }
          for (const std::string& name : list_dir(dir->path()))
            EXPECT_TRUE(name == "M.OBJ" || name == "M.ob_") << name;
        });
  }
}

}  // namespace
