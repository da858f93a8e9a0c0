// The module in memory: loading, saving byte for byte, the layout of the
// EXTDEF and PUBDEF bodies, and replacing single names.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#ifdef _WIN32
#include "tests/windows/support/wine.h"
#endif

#include "match/pattern_match.h"
#include "objedit/object.h"
#include "objedit/symbol_names.h"
#include "tests/objedit/omf_bytes.h"
#include "tests/support/files.h"

using omf_bytes::extdef;
using omf_bytes::name;
using omf_bytes::pubdef;
using omf_bytes::raw;
using omf_bytes::record;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

namespace {

// These tests check the in-memory module from end to end: a test builds record bytes, loads them
// from a scratch file, lists or renames symbols, then saves and compares the result byte for byte.
// The fixture carries that path, with load writing and reading the module's own file and saved
// writing the records to a second file and reading it back. Expected bytes come from the omf_bytes
// helpers, so lengths and checksums are worked out apart from the code under test. Further tests
// cover refused input, the file lock during an editing load, and the building of new names from a
// format.
class ObjectModelTest : public testing::Test {
 protected:
  // Loads the bytes as a module file: the records loaded, or -1.
  long load(ObjectFile& module, const std::string& bytes) {
    // The file is written under the module's own name first, so a test of a missing file has to
    // call the module's load directly.
    write_file(module.fileName, bytes);
    Object::LoadResult loaded = module.load();
    // An empty file gives 0 records and a refused one gives -1, so a comparison with a record
    // count also proves that the load succeeded.
    return loaded.ok() ? loaded.records : -1;
  }
  // Failures here use EXPECT because ASSERT returns without a value and so cannot stand in a
  // function returning a string. Some tests save twice, the second time with fewer bytes, so
  // create has to drop what the earlier save left.
  std::string saved(const ObjectFile& module) {
    std::string out = dir_ / "saved.obj";
    platform::File file;
    EXPECT_TRUE(file.create(out.c_str()));
    EXPECT_TRUE(module.save(file));
    EXPECT_TRUE(file.close());
    return read_file(out);
  }
  ScratchDir dir_;
  // Initialised from dir_, so it must stay declared after it: members are initialised in order of
  // declaration.
  std::string path_ = dir_ / "module.obj";
};

const char* assembled[] = {"externs_and_publics.obj", "long_names.obj", "sjis_names.obj"};

TEST_F(ObjectModelTest, AssembledModulesLoadAndSaveByteForByte) {
  for (const char* file : assembled) {
    std::string bytes = read_file(omf_bytes::module_path(file));
    // An empty file would load as 0 records and save as nothing, so without this check the
    // comparisons below would pass while testing nothing.
    ASSERT_FALSE(bytes.empty()) << file;
    ObjectFile module(path_.c_str());
    EXPECT_EQ(load(module, bytes), static_cast<long>(omf_bytes::records(bytes).size())) << file;
    EXPECT_EQ(saved(module), bytes) << file;
  }
}

TEST_F(ObjectModelTest, EmptyAndMissingFiles) {
  ObjectFile empty(path_.c_str());
  // An empty file is a valid module with no records, not a failed load.
  EXPECT_EQ(load(empty, ""), 0);
  EXPECT_EQ(empty.first, nullptr);
  EXPECT_EQ(saved(empty), "");

  ObjectFile missing((dir_ / "none.obj").c_str());
  EXPECT_EQ(missing.load().outcome, Object::LoadResult::Outcome::cannotOpen);
  EXPECT_EQ(missing.first, nullptr);
}

TEST_F(ObjectModelTest, RecordsKeepTheirBytesRightOrWrong) {
  // Length-1 records (empty bodies, of a symbol type too), a wrong checksum
  // and a zero checksum are all written back as they were read.
  std::string bytes = omf_bytes::recordWithChecksum(0x88, "", 0x00) +
                      omf_bytes::recordWithChecksum(extdef, "", 0x73) +
                      omf_bytes::recordWithChecksum(pubdef, "", 0x6F) +
                      omf_bytes::recordWithChecksum(extdef, name("A") + '\0', 0x55) +
                      omf_bytes::recordWithChecksum(0x8A, "\xC1", 0x00);
  // The second and third records carry correct checksums: 0x8C + 0x01 + 0x00 + 0x73 is 0x100,
  // which is zero in the low byte. The fourth would need 0x2E but holds 0x55, and must keep it.
  ObjectFile module(path_.c_str());
  EXPECT_EQ(load(module, bytes), 5);
  ASSERT_NE(module.first, nullptr);
  // The length counts the checksum byte but not the type and length bytes, so an empty body has
  // length 1.
  EXPECT_EQ(module.first->length, 1);
  EXPECT_TRUE(module.first->body.empty());
  EXPECT_EQ(module.first->next->next->next->body.size(), 3u);
  EXPECT_EQ(module.first->next->checksum, 0x73);
  EXPECT_EQ(saved(module), bytes);
}

TEST_F(ObjectModelTest, ChecksumMakesTheRecordAddUpToZero) {
  ObjectFile module(path_.c_str());
  // The last record has length 301, or 0x012D, so both length bytes count in the sum. Its 300
  // bytes of 0xFF carry the sum far past one byte, and only the low eight bits matter.
  ASSERT_EQ(load(module, record(extdef, name("_puts") + '\0') + record(0x88, "") +
                             record(0x96, std::string(300, '\xFF'))),
            3);
  for (Object::Record* r = module.first; r != nullptr; r = r->next)
    EXPECT_EQ(r->computeChecksum(), r->checksum);
}

// The header before the first name varies in size. Each index takes one byte, or two when the high
// bit of its first byte is set, and a two-byte frame follows only when group and segment are both
// zero. A wrong size would make header bytes pass for a name.
TEST_F(ObjectModelTest, PubdefHeaderForms) {
  struct Case {
    std::string header;
    long firstName;
  } cases[] = {
      {std::string("\0\0\x34\x12", 4), 4},  // group 0, segment 0, base frame
      {"\x01\x01", 2},
      {std::string("\x01\0", 2), 2},         // non-zero group, zero segment: no frame
      {"\x81\x85\x07", 3},                   // two-byte group index
      {"\x81\x05\x87\x02", 4},               // two two-byte indexes
  };
  for (const Case& c : cases) {
    // One public entry: the name, the two-byte offset 0x0010 and the one-byte type index 1.
    std::string entry = name("AB") + raw("\x10\x00\x01");
    ObjectFile module(path_.c_str());
    ASSERT_EQ(load(module, record(pubdef, c.header + entry)), 1) << c.firstName;
    // The offset counts from the start of the body to the length byte of the name, so for the
    // first entry it equals the header size.
    EXPECT_EQ(static_cast<long>(symbol_names::names(*module.first).begin()->offset), c.firstName);
    EXPECT_EQ(module.renameSymbols("", "Q*").count, 1);
    // The header and the three bytes after the name must come through the rename unchanged, while
    // the record length and checksum follow the longer name.
    EXPECT_EQ(saved(module), record(pubdef, c.header + name("QAB") + raw("\x10\x00\x01")))
        << c.firstName;
  }
}

TEST_F(ObjectModelTest, TwoByteTypeIndexesAreSteppedOver) {
  // Read with one-byte indexes, 0x81 0x02 would be taken for a name.
  std::string ext = name("A") + "\x81\x02" + name("B") + "\x01" + name("C") + "\xFF\xFF";
  // D has offset 0x0100 and the two-byte type index 0x80 0x00. The high bit alone makes it two
  // bytes long, even though the value is zero.
  std::string pub = std::string("\x01\x01", 2) + name("D") + raw("\x00\x01\x80\x00") +
                    name("E") + raw("\x02\x00\x03");
  ObjectFile module(path_.c_str());
  ASSERT_EQ(load(module, record(extdef, ext) + record(pubdef, pub)), 2);
  EXPECT_EQ(module.renameSymbols("", "*_").count, 5);
  EXPECT_EQ(saved(module),
            record(extdef, name("A_") + "\x81\x02" + name("B_") + "\x01" + name("C_") + "\xFF\xFF") +
                record(pubdef, std::string("\x01\x01", 2) + name("D_") + raw("\x00\x01\x80\x00") +
                                   name("E_") + raw("\x02\x00\x03")));
}

TEST_F(ObjectModelTest, ReplaceNameMovesOnlyTheTail) {
  // Eleven bytes: ONE with a one-byte type index, then TWO with a two-byte one. Everything after
  // the first name has to move as a block.
  std::string before = name("ONE") + '\x01' + name("TWO") + '\x82' + '\x01';
  struct Case {
    std::string newName;
    std::string body;
  } cases[] = {
      {"SIX", name("SIX") + '\x01' + name("TWO") + '\x82' + '\x01'},
      {"TENLETTERS", name("TENLETTERS") + '\x01' + name("TWO") + '\x82' + '\x01'},
      {"", std::string(1, '\0') + '\x01' + name("TWO") + '\x82' + '\x01'},
      {std::string(255, 'L'), name(std::string(255, 'L')) + '\x01' + name("TWO") + '\x82' + '\x01'},
  };
  for (const Case& c : cases) {
    ObjectFile module(path_.c_str());
    ASSERT_EQ(load(module, record(extdef, before)), 1);
    Object::Record& r = *module.first;
    ASSERT_EQ(r.replaceName(0, c.newName.c_str()), 0);
    // The new length is the old body plus the checksum, adjusted by the change in name size: 12
    // for SIX, 19 for TENLETTERS, 9 for the empty name and 264 for 255 letters, which also needs
    // the high length byte.
    EXPECT_EQ(r.length, before.size() + 1 + c.newName.size() - 3) << c.newName;
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), c.body);
    EXPECT_EQ(saved(module), record(extdef, c.body));
  }
}

TEST_F(ObjectModelTest, ReplaceNameRefusesWhatDoesNotFit) {
  ObjectFile module(path_.c_str());
  // 254 entries of 257 bytes and one of 256: a body of 65,534, length 65,535.
  std::string body;
  // Each entry is a length byte, 255 characters and a type index, so the 254 entries take 65,278
  // bytes and the last entry starts there.
  for (int i = 0; i < 254; ++i) body += name(std::string(255, static_cast<char>('a' + i % 26))) + '\x01';
  body += name(std::string(254, 'z')) + '\x01';
  ASSERT_EQ(body.size(), 65534u);
  ASSERT_EQ(load(module, record(extdef, body)), 1);
  Object::Record& r = *module.first;
  // One more character in the last name would make the record length 65,536, which does not fit
  // its two bytes.
  EXPECT_EQ(r.replaceName(65534 - 256, std::string(255, 'y').c_str()), -1);
  // A name's length is stored in one byte, so 256 characters cannot be written, whatever room the
  // record has.
  EXPECT_EQ(r.replaceName(0, std::string(256, 'y').c_str()), -1);
  // This offset is the end of the body, where no name starts.
  EXPECT_EQ(r.replaceName(65534, "x"), -1);
  // A refused replacement must leave the record as it was. The steps below rely on that, as they
  // start from the full record.
  EXPECT_EQ(r.length, 65535);
  // A shorter name still fits, and so does growing back to the limit.
  EXPECT_EQ(r.replaceName(0, "short"), 0);
  EXPECT_EQ(r.replaceName(0, std::string(255, 'y').c_str()), 0);
  EXPECT_EQ(r.length, 65535);
  EXPECT_EQ(r.computeChecksum(), r.checksum);
}

TEST_F(ObjectModelTest, LongNamesAreReadSteppedAndReplaced) {
  std::string body;
  // From 128 up, the length byte has its high bit set. It must still be read as a plain count from
  // 0 to 255, neither as a negative number nor as the first half of a two-byte index.
  for (std::size_t n : {128, 200, 254, 255}) body += name(std::string(n, 'N')) + '\x01';
  ObjectFile module(path_.c_str());
  ASSERT_EQ(load(module, record(extdef, body)), 1);
  // The count is of names selected, not of names altered: the format * gives back each old name,
  // yet all four are counted.
  EXPECT_EQ(module.renameSymbols("", "*").count, 4);
  EXPECT_EQ(saved(module), record(extdef, body));
  EXPECT_EQ(module.renameSymbols("", "x").count, 4);
  EXPECT_EQ(saved(module), record(extdef, name("x") + '\x01' + name("x") + '\x01' +
                                              name("x") + '\x01' + name("x") + '\x01'));
}

TEST_F(ObjectModelTest, OtherRecordsAreNeverChanged) {
  std::string bytes = record(0x96, name("_TEXT") + name("CODE")) +   // LNAMES
                      record(0x88, std::string("\0\0", 2) + name("_puts") + '\0') +
                      // The local forms: LPUBDEF and LEXTDEF.
                      record(0xB6, std::string("\0\0\0\0", 4) + name("_x") + raw("\0\0\0")) +
                      record(0xB4, name("_y") + '\0') +
                      record(0x8C, name("_puts") + '\0');
  ObjectFile module(path_.c_str());
  ASSERT_EQ(load(module, bytes), 5);
  EXPECT_EQ(module.renameSymbols("", "P*").count, 1);
  // The last record is 11 bytes: type, two length bytes, a body of 7 and the checksum. It is the
  // only EXTDEF here, so it alone is rebuilt, although other records also hold _puts.
  std::string expected = bytes.substr(0, bytes.size() - 11) + record(0x8C, name("P_puts") + '\0');
  EXPECT_EQ(saved(module), expected);
}

TEST_F(ObjectModelTest, BrokenModulesAreRefused) {
  using Outcome = Object::LoadResult::Outcome;
  // Eight bytes in all, so a bad record placed after it is reported at offset 8, and after two of
  // them at 16.
  std::string good = record(extdef, name("_a") + '\0');
  // Records cut short or of length 0: the load refuses them.
  struct Framing {
    const char* what;
    std::string bytes;
    Outcome outcome;
    // Where the refused record starts in the file, not where the bytes run out.
    unsigned long offset;
  } framings[] = {
      {"type byte only", good + "\x8C", Outcome::truncated, 8},
      {"half a length", good + "\x8C\x05", Outcome::truncated, 8},
      {"body cut", good + raw("\x8C\x05\x00\x01\x41"), Outcome::truncated, 8},
      {"no checksum", record(0x88, "abc").substr(0, 6), Outcome::truncated, 0},
      {"length 0", good + std::string("\x88\x00\x00", 3) + good, Outcome::zeroLength, 8},
  };
  for (const Framing& c : framings) {
    ObjectFile module(path_.c_str());
    write_file(path_, c.bytes);
    Object::LoadResult loaded = module.load();
    EXPECT_EQ(loaded.outcome, c.outcome) << c.what;
    EXPECT_EQ(loaded.offset, c.offset) << c.what;
  }
  // Symbol records whose entries overrun the body: every pass refuses them
  // before it prints or renames anything.
  struct Entries {
    const char* what;
    std::string bytes;
    unsigned long offset;
  } entries[] = {
      {"name past the body", record(extdef, "\x05" "ab"), 0},
      {"type index missing", record(extdef, name("ab")), 0},
      {"two-byte index cut", good + record(extdef, name("ab") + "\x81"), 8},
      {"pubdef frame cut", good + record(pubdef, std::string("\0\0\1", 3)), 8},
      {"pubdef header cut", record(pubdef, std::string("\0", 1)), 0},
      {"pubdef segment cut", record(pubdef, "\x01\x81"), 0},
      {"pubdef offset cut", good + good + record(pubdef, "\x01\x01" + name("ab") + "\x01"), 16},
  };
  using Pass = ObjectFile::PassResult::Outcome;
  // Pass 0 lists, pass 1 renames after a reading load and pass 2 renames after an editing load.
  // Each gets a fresh file and module, so no pass sees the effects of another.
  for (const Entries& c : entries) {
    for (int pass = 0; pass < 3; ++pass) {
      ObjectFile module(path_.c_str());
      write_file(path_, c.bytes);
      // The load has to succeed here: it checks only how records are framed, and the entries
      // inside a body are first checked by the listing or renaming pass.
      ASSERT_TRUE(module.load(pass == 2 ? Object::Use::editing : Object::Use::reading).ok()) << c.what;
      testing::internal::CaptureStdout();
      ObjectFile::PassResult result = pass == 0 ? module.listSymbols("") : module.renameSymbols("", "P*");
      // Some cases have good records with a matching name in front of the broken one. Empty output
      // shows that the whole module is checked before the first line is printed.
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
      EXPECT_EQ(result.outcome, Pass::brokenSymbols) << c.what << " in pass " << pass;
      EXPECT_EQ(result.offset, c.offset) << c.what << " in pass " << pass;
    }
  }
}

// An editing load waits for the lock of the file; when the holder has
// meanwhile put another file under the name, that one is loaded.
TEST_F(ObjectModelTest, EditingLoadWaitsAndLoadsWhatTheHolderLeft) {
#ifdef _WIN32
  if (testing_support::under_wine())
    GTEST_SKIP() << "Wine cannot put a file in the place of one that is open, as the holder does here";
#endif
  const std::string old_module = record(extdef, name("_old") + '\0');
  const std::string new_module = record(extdef, name("_new") + '\0') + record(0x88, "");
  write_file(path_, old_module);
  platform::File holder;
  ASSERT_TRUE(holder.open(path_.c_str(), platform::File::Access::read_write));
  ASSERT_TRUE(holder.lock(platform::File::Wait::no));
  ObjectFile module(path_.c_str());
  Object::LoadResult loaded;
  // The thread writes loaded and module, so the test must not read either before the join.
  std::thread waiting([&] { loaded = module.load(Object::Use::editing); });
  // Should the thread open the file only after the replacement, it finds the new module at once,
  // so the expectations below hold in either order.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time to open the old file and wait
  write_file(dir_ / "next.obj", new_module);
  ASSERT_TRUE(platform::replace_file((dir_ / "next.obj").c_str(), path_.c_str()));
  // Closing releases the lock and lets the waiting load go on. It must come after the replacement,
  // or the load could take the old file.
  EXPECT_TRUE(holder.close());
  waiting.join();
  ASSERT_TRUE(loaded.ok());
  // The old module has one record and the new one two, so the count alone tells which was loaded.
  EXPECT_EQ(loaded.records, 2);
  EXPECT_EQ(saved(module), new_module);
  // The loaded module keeps its lock while it lives.
  platform::File other;
  ASSERT_TRUE(other.open(path_.c_str(), platform::File::Access::read));
  EXPECT_EQ(other.lock(platform::File::Wait::no).reason(), EWOULDBLOCK);
}

TEST_F(ObjectModelTest, EmptyAndDefaultPatternsSelectAsTheMatcherDoes) {
  // Names whose text is empty or holds no whole character: a lone lead
  // byte, a zero byte first, a lead byte before a zero.
  std::vector<std::string> names = {"", "\x82", std::string("\0ab", 3), "a",
                                    "\x82\xA0", std::string("\x82\0", 2), "\xA0"};
  // All seven names go into one EXTDEF, so a name misread by its text rather than its length byte
  // would also throw off the entries after it.
  std::string body;
  for (const std::string& n : names) body += name(n) + '\x01';
  for (const char* pattern : {"", "!", ".+", "!.+"}) {
    SCOPED_TRACE(pattern);
    bool inverted = pattern[0] == '!';
    long expected = 0;
    for (const std::string& n : names) {
      MatchSpan span;
      // A leading ! is skipped by adding the bool to the pointer, and the comparison with inverted
      // then flips the result. As .+ selects 3 of the 7 names, !.+ selects the other 4.
      expected += (matchPattern(&span, n.c_str(), pattern + inverted, PatternDialect::extmend) > 0) !=
                  inverted;
    }
    ObjectFile module(path_.c_str());
    ASSERT_EQ(load(module, record(extdef, body)), 1);
    testing::internal::CaptureStdout();
    long listed = module.listSymbols(pattern).count;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(listed, expected);
    // Renaming to * selects by the same rule as listing, so both counts must agree with the
    // matcher called directly.
    EXPECT_EQ(module.renameSymbols(pattern, "*").count, expected);
  }
  ObjectFile module(path_.c_str());
  ASSERT_EQ(load(module, record(extdef, body)), 1);
  EXPECT_EQ(module.renameSymbols(".+", "P*").count, 3);  // a, the double-byte character and \xA0
}

// Only the first star stands for the old name; later ones are kept as text, so a*b*c with X gives
// aXb*c. A format without a star ignores the old name.
TEST(MakeName, FormatsOfPrefixStarSuffix) {
  struct Case {
    const char* format;
    const char* old;
    int length;
    std::string made;
  } cases[] = {
      {"P*", "abc", 4, "Pabc"},         {"*", "abc", 3, "abc"},
      {"*_s", "abc", 5, "abc_s"},       {"a*b*c", "X", 5, "aXb*c"},
      {"NEW", "abc", 3, "NEW"},         {"", "abc", 0, ""},
      {"**", "", 1, "*"},
  };
  // Room for the longest name, 255 characters, and its closing zero. The returned length leaves
  // out the zero.
  char out[256];
  for (const Case& c : cases) {
    EXPECT_EQ(ObjectFile::makeName(c.format, c.old, out), c.length) << c.format;
    EXPECT_EQ(std::string(out), c.made) << c.format;
  }
  // The 254 letters leave room for one character: x makes 255 and fits, xy makes 256 and gives -1.
  // The limit applies to the finished name, so a format of 256 letters without a star is refused
  // too.
  std::string at_limit = std::string(254, 'p') + "*";
  EXPECT_EQ(ObjectFile::makeName(at_limit.c_str(), "x", out), 255);
  EXPECT_EQ(ObjectFile::makeName(at_limit.c_str(), "xy", out), -1);
  EXPECT_EQ(ObjectFile::makeName(std::string(256, 'n').c_str(), "x", out), -1);
}

}  // namespace
