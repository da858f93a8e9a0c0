// Renaming the names of assembled modules: every record still checks, and
// nothing but the selected names has changed.
#include <gtest/gtest.h>

#include "objedit/object.h"
#include "tests/objedit/omf_bytes.h"
#include "tests/support/files.h"
#include "tests/support/shift_jis.h"

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::sjis;
using testing_support::write_file;

namespace {

// The names a pass with this pattern and format must leave, computed on
// the test's own reading of the records.
std::string expectedName(const std::string& old, bool selected, const std::string& prefix) {
  // The format built below is the prefix and "*", which stands for the old name: with "PRE_",
  // _puts becomes PRE__puts.
  return selected ? prefix + old : old;
}

// One renaming pass over one module. The predicate restates by hand which of the module's names
// the pattern picks, so the expected names do not come from the matcher being tested; a leading
// "!" in the pattern inverts the match. A predicate that accepts everything is right only where
// the pattern matches every name in that module.
struct Case {
  const char* module;
  std::string pattern;
  std::string prefix;
  bool (*selects)(const std::string& name);
};

TEST(RenameAssembled, OnlySelectedNamesChangeAndEveryRecordChecks) {
  Case cases[] = {
      {"externs_and_publics.obj", "", "PRE_", [](const std::string&) { return true; }},
      {"externs_and_publics.obj", "!^_", "x",
       [](const std::string& n) { return n[0] != '_'; }},
      {"long_names.obj", "^z", std::string(100, 'q'),
       [](const std::string& n) { return n[0] == 'z'; }},
      {"sjis_names.obj", sjis("シフト"), sjis("新"),
       [](const std::string& n) { return n.find(sjis("シフト")) != std::string::npos; }},
      // _High32 lies past 64 KiB, in a 32-bit PUBDEF (0x91).
      {"big32.obj", "^_", "X", [](const std::string&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " /" + c.pattern + "/");
    ScratchDir dir;
    std::string original = read_file(omf_bytes::module_path(c.module));
    std::string path = dir / "m.obj", out = dir / "out.obj";
    write_file(path, original);
    ObjectFile module(path.c_str());
    ASSERT_GT(module.load().records, 0);
    std::string format = c.prefix + "*";
    long renamed = module.renameSymbols(c.pattern.c_str(), format.c_str()).count;
    platform::File saved;
    // Creating, saving and closing are asserted because the comparison below reads the result back
    // from disk.
    ASSERT_TRUE(saved.create(out.c_str()));
    ASSERT_TRUE(module.save(saved));
    ASSERT_TRUE(saved.close());

    std::vector<omf_bytes::Record> before = omf_bytes::records(original);
    std::vector<omf_bytes::Record> after = omf_bytes::records(read_file(out));
    // The loop indexes both lists with one counter, so a differing count has to end the test here.
    ASSERT_EQ(after.size(), before.size());
    long changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      const omf_bytes::Record &b = before[i], &a = after[i];
      EXPECT_EQ(a.type, b.type);
      EXPECT_EQ(a.length, a.body.size() + 1);
      EXPECT_TRUE(a.checks()) << "record " << i;
      if (b.type != omf_bytes::extdef && b.type != omf_bytes::pubdef && b.type != omf_bytes::pubdef32) {
        EXPECT_EQ(a.body, b.body) << "record " << i;
        // With type and body unchanged, the checksum must be the old byte too.
        EXPECT_EQ(a.checksum, b.checksum);
        continue;
      }
      omf_bytes::SymbolBody eb = omf_bytes::entries(b), ea = omf_bytes::entries(a);
      EXPECT_EQ(ea.header, eb.header);
      ASSERT_EQ(ea.entries.size(), eb.entries.size());
      for (std::size_t k = 0; k < eb.entries.size(); ++k) {
        bool selected = c.selects(eb.entries[k].name);
        EXPECT_EQ(ea.entries[k].name, expectedName(eb.entries[k].name, selected, c.prefix));
        // After the name come the offset, in the PUBDEF forms, and the type index; a longer name
        // moves these bytes but must not alter them.
        EXPECT_EQ(ea.entries[k].rest, eb.entries[k].rest);
        // Adds 1 for each selected entry, so a name that occurs in two entries counts twice, and
        // the count from renameSymbols must do the same.
        changed += selected;
      }
    }
    EXPECT_EQ(renamed, changed);
    // A case that selects nothing would otherwise pass with 0 == 0.
    EXPECT_GT(changed, 0);
  }
}

}  // namespace
