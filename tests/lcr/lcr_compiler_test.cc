// The table compiler end to end: table bytes, table files, output names,
// limits and failures.
#include "nbcapi/lcr/lcr_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nbcapi/lcr/lcr_table_file.h"
#include "tests/lcr/lcr_test_util.h"

namespace nb::lcr {
namespace {

using test::Exists;
using test::ExpectedTableFile;
using test::ReadFile;
using test::WriteFile;
using Bytes = std::vector<unsigned char>;

// Every test asks for a folder name of its own, so a check that some file does not exist cannot be
// upset by the output of another test.
std::string Dir(const std::string& name) { return nb::testing::PrivateWorld::Dir(name); }

struct Compiled {
  // Values the tests below expect: 0 for success, 1 for a source that cannot be used, 2 for failed
  // outputs, 10 for a full node pool, 12 for a duplicate number, 13 for an illegal line or value
  // and 14 for a reference to something undefined.
  int result;
  std::vector<std::string> messages;
};

// The reporter is new for each call, so the messages are those of one compilation in the order
// they were given; tests compare them whole, line ends included.
Compiled Compile(const std::string& path) {
  CollectingReporter reporter;
  int result = Make_LCRTable(path, &reporter);
  return {result, reporter.messages};
}

// Stores the low byte first, so node 258 would become 02 01. The caller must leave room for two
// bytes at the offset.
void Put16(Bytes* t, size_t at, unsigned v) {
  (*t)[at] = static_cast<unsigned char>(v & 0xFF);
  (*t)[at + 1] = static_cast<unsigned char>(v >> 8);
}

TEST(LcrCompilerTest, TableBytesFollowTheLayout) {
  const std::string dir = Dir("layout");
  std::string t2;
  for (int s = 0; s < 48; ++s) t2 += s % 2 == 0 ? " 3" : " 0";
  // Every reference must resolve or the result would be 14: areas 1, 2 and 63 each have a time
  // table, provider 0 covers the slots left out, and provider 6, named in area 1, is defined only
  // because the 15 digits of provider 5 run on into it.
  WriteFile(dir + "/src.lcr",
            "[Version]\r\n290332;\r\n[Name]\r\nK200 Externberechtigungen;\r\n"
            "[Provider]\r\n0;\r\n3 01013 Tele;\r\n5 123456789012345;\r\n239 9;\r\n"
            "[FlagsTimer]\r\n1 258;\r\n63 7;\r\n"
            "[Restriction]\r\n1 2;\r\n3 2 63;\r\n"
            "[Time]\r\n2" + t2 + ";\r\n1 5 6 239;\r\n63;\r\n"
            "[Area]\r\n0301 2;\r\n03012 1;\r\n089 63;\r\n[End]\r\n");
  Compiled c = Compile(dir + "/src.lcr");
  ASSERT_EQ(c.result, 0) << ::testing::PrintToString(c.messages);

  // The expected table, put together from the layout.
  const int nodes = 8;
  // The fixed part ends at 5892, which is where the time tables stop (2820 + 64 areas of 48
  // slots); behind it come 21 bytes per node, an area byte and ten two-byte child links. Eight
  // nodes make 6060 bytes, the size the message reports.
  Bytes t(5892 + 21 * nodes, 0);
  t[0] = 2;  // format number 2, little-endian
  // Copies the digits without a terminator; the zero fill of the table ends them. Slots are 11
  // bytes apart, so provider 5 starts at 59, slot 6 at 70, and the 15 digits fill 59 to 73.
  auto put_text = [&](size_t at, const std::string& s) { std::copy(s.begin(), s.end(), &t[at]); };
  put_text(4 + 11 * 3, "01013");
  put_text(4 + 11 * 5, "123456789012345");  // runs on into slot 6
  put_text(4 + 11 * 239, "9");
  // A flag value takes one byte in the table, so 258 is stored as its low byte, 2.
  t[2692 + 1] = 258 & 0xFF;
  t[2692 + 63] = 7;
  // Each area has one byte here in which port p sets bit p - 1. The record "3 2 63" gives 0x4 to
  // areas 2 and 63, and "1 2" adds 0x1 to area 2.
  t[2756 + 2] = 0x1 | 0x4;  // ports 1 and 3
  t[2756 + 63] = 0x4;
  // Odd slots name provider 0 and keep the zero fill, so only the even ones are written.
  for (int s = 0; s < 48; s += 2) t[2820 + 48 * 2 + s] = 3;
  t[2820 + 48 * 1 + 0] = 5;
  t[2820 + 48 * 1 + 1] = 6;
  t[2820 + 48 * 1 + 2] = 239;
  // Nodes in order of creation: 0 root, 1 "0", 2 "03", 3 "030", 4 "0301",
  // 5 "03012", 6 "08", 7 "089".
  struct Node {
    int area;
    std::vector<std::pair<int, int>> children;  // digit, node
  };
  // Area 255 marks a node at which no number ends. Node 4 carries area 2 and also a child, because
  // 0301 is a number itself and the beginning of 03012.
  const Node tree[nodes] = {{255, {{0, 1}}}, {255, {{3, 2}, {8, 6}}}, {255, {{0, 3}}},
                            {255, {{1, 4}}}, {2, {{2, 5}}},           {1, {}},
                            {255, {{9, 7}}}, {63, {}}};
  for (int n = 0; n < nodes; ++n) {
    size_t at = 5892 + 21 * static_cast<size_t>(n);
    t[at] = static_cast<unsigned char>(tree[n].area);
    // For node 1, at 5913, the link for digit 3 lies at 5920 and the one for digit 8 at 5930. A
    // link of 0 can mean "no child" because node 0 is the root, which is nobody's child.
    for (auto [digit, child] : tree[n].children) Put16(&t, at + 1 + 2 * digit, child);
  }

  // One output name: the file is the source's name with ".dat".
  std::string file = ReadFile(dir + "/src.dat");
  EXPECT_EQ(file, ExpectedTableFile("K200", "290332", t, 0xF0000));
  // The first record sets the segment address F000, which stands for base 0xF0000. Its bytes 02,
  // 02 and F0 add up to F4, and the checksum 0C brings the sum to 100 hex. The 17 characters
  // include the line end.
  EXPECT_EQ(file.substr(file.find(":"), 17), ":02000002F0000C\r\n");
  EXPECT_EQ(c.messages, std::vector<std::string>{"6060 Bytes LCR Table for 'K200' written (8 "
                                                 "tree entries used)\n"});
  EXPECT_FALSE(Exists(dir + "/srcK200.dat"));
}

TEST(LcrCompilerTest, EightBuiltInOutputs) {
  const std::string dir = Dir("builtin");
  // Without a [Name] section the compiler writes one file per built-in name. Provider 0 has no
  // digits and no number is given, so the table is zero apart from its format number and has no
  // nodes, not even a root.
  WriteFile(dir + "/net.lcr", "[Provider]\n0;\n");
  Compiled c = Compile(dir + "/net.lcr");
  ASSERT_EQ(c.result, 0);
  const std::vector<std::string> names = {"Orbis-V", "ORB-V2",  "ORB-USB",      "KOBOLD1",
                                          "KOBOLD3", "ORB-V3", "KOBOLD-BT_AP", "ORB-BT_AP"};
  ASSERT_EQ(c.messages.size(), names.size());
  Bytes table(5892, 0);
  table[0] = 2;
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(c.messages[i],
              "5892 Bytes LCR Table for '" + names[i] + "' written (0 tree entries used)\n");
    // Only the first name is placed at 0x90000. That changes the address record and its checksum:
    // 02 + 02 + 90 is 94 hex, leaving 6C.
    unsigned base = i == 0 ? 0x90000 : 0xF0000;
    std::string file = ReadFile(dir + "/net" + names[i] + ".dat");
    EXPECT_EQ(file, ExpectedTableFile(names[i], "999999", table, base));
    EXPECT_NE(file.find(i == 0 ? ":0200000290006C\r\n" : ":02000002F0000C\r\n"),
              std::string::npos);
    // 5892 bytes: 23 records of 255 and one of 27.
    size_t records = 0;
    for (size_t at = file.find(":FF"); at != std::string::npos; at = file.find(":FF", at + 1)) {
      ++records;
    }
    EXPECT_EQ(records, 23u);
    EXPECT_NE(file.find(":1B"), std::string::npos);
  }
  // The plain source name is used only when there is a single output name.
  EXPECT_FALSE(Exists(dir + "/net.dat"));
}

TEST(LcrCompilerTest, SourceFoundWithLcrAppended) {
  const std::string dir = Dir("append");
  WriteFile(dir + "/k.lcr", "[Name]\nK200;\n");
  EXPECT_EQ(Compile(dir + "/k").result, 0);
  EXPECT_TRUE(Exists(dir + "/k.dat"));

  // A folder opens but cannot be read: it is not a source.
  std::filesystem::create_directory(dir + "/folder");
  // The folder can be opened, so the failure has to be noticed when reading; the result is the
  // same 1 as for a missing source.
  EXPECT_EQ(Compile(dir + "/folder").result, 1);
  // Input that never ends stops at the first error.
  EXPECT_EQ(Compile("/dev/zero").result, 13);

  Compiled missing = Compile(dir + "/none");
  EXPECT_EQ(missing.result, 1);
  EXPECT_EQ(missing.messages,
            std::vector<std::string>{"ERROR " + dir + "/none.lcr: does not exist!\n"});
}

TEST(LcrCompilerTest, OutputFailures) {
  const std::string dir = Dir("outputs");
  struct Case {
    const char* name;
    // With two records the files are called "s" plus the name, hence "sok.dat"; a single usable
    // name would give "s.dat".
    std::string names;        // the [Name] records
    std::vector<std::string> written;  // files that must exist afterwards
  };
  // Names are handled in order and the first refused one ends the run: "ok" before a bad name is
  // still written, while "ok" after "." is not. An empty [Name] section leaves no output at all,
  // unlike a missing section, which selects the built-in names.
  const std::vector<Case> cases = {
      {"no name record", "", {}},
      {"parent folder", "ok;\n../evil;\n", {"sok.dat"}},
      {"dot dot", "ok;\n..;\n", {"sok.dat"}},
      {"dot", ".;\nok;\n", {}},
      {"slash", "ok;\na/b;\n", {"sok.dat"}},
      {"backslash", "ok;\na\\b;\n", {"sok.dat"}},
      {"control character", "ok;\na\x01z;\n", {"sok.dat"}},
      {"delete character", "a\x7fz;\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index comes from the element's address, so the loop has to bind by reference; a copy
    // would not lie inside the vector.
    std::string sub = Dir(std::string("outputs/") + std::to_string(&c - cases.data()));
    WriteFile(sub + "/s.lcr", "[Name]\n" + c.names + "[End]\n");
    Compiled got = Compile(sub + "/s.lcr");
    EXPECT_EQ(got.result, 2);
    ASSERT_FALSE(got.messages.empty());
    EXPECT_EQ(got.messages.back(), "ERROR " + sub + "/s.lcr: No or wrong outputfile(s)!\n");
    for (const std::string& f : c.written) EXPECT_TRUE(Exists(sub + "/" + f)) << f;
    // One message for each file written, then the error.
    EXPECT_EQ(got.messages.size(), c.written.size() + 1);
    EXPECT_FALSE(Exists(sub + "/../evil.dat"));
    EXPECT_FALSE(Exists(dir + "/evil.dat"));
  }
}

TEST(LcrCompilerTest, FailedReadingOrCheckWritesNothing) {
  const std::string dir = Dir("nothing");
  // The first source reads without error and fails only in the reference check, since area 2 has
  // no time table; the other two fail while reading. All of them name one output, so s.dat would
  // appear if writing began too early.
  const std::vector<std::pair<std::string, int>> cases = {
      {"[Name]\nK;\n[Area]\n0301 2;\n", 14},
      {"[Name]\nK;\n[Area]\n0301 2;\n0301 2;\n", 12},
      {"[Name]\nK;\n[Area]\nx;\n", 13},
  };
  for (const auto& [source, result] : cases) {
    SCOPED_TRACE(source);
    WriteFile(dir + "/s.lcr", source);
    EXPECT_EQ(Compile(dir + "/s.lcr").result, result);
    EXPECT_FALSE(Exists(dir + "/s.dat"));
  }
}

TEST(LcrCompilerTest, PathLimits) {
  // A folder that leaves `room` characters for the file name up to 295.
  std::string dir = Dir("long");
  dir += "/" + std::string(150, 'd');
  std::filesystem::create_directories(dir);
  const size_t room = 295 - dir.size() - 1;
  ASSERT_GT(room, 20u);
  // The lower bound keeps room - 7 positive below. The upper one keeps the file name under the 255
  // bytes that common file systems allow for one component, so that a refusal comes from the 295
  // limit and not from the system.
  ASSERT_LT(room, 200u);

  // Source names beyond 295 characters are refused, never cut to a shorter one.
  std::string at_limit = dir + "/" + std::string(room, 'p');  // no extension
  ASSERT_EQ(at_limit.size(), 295u);
  WriteFile(at_limit, "[Name]\nK;\n");
  EXPECT_EQ(Compile(at_limit).result, 0);
  // The extension is not counted: this path has 299 characters.
  EXPECT_TRUE(Exists(at_limit + ".dat"));
  // Both files exist now. A name cut to 295 characters would find the first one and return 0
  // instead of 1.
  WriteFile(at_limit + "q", "[Name]\nK;\n");
  EXPECT_EQ(Compile(at_limit + "q").result, 1);

  // With several names, base path plus name beyond 295 characters fails.
  std::string src = dir + "/" + std::string(room - 7, 's') + ".lcr";
  WriteFile(src, "[Name]\nabcdefg;\nabcdefgh;\n");  // base + first name is exactly 295
  Compiled c = Compile(src);
  EXPECT_EQ(c.result, 2);
  // The first name is written with its message (288 + 7 characters); the second, at 296, gives the
  // error.
  EXPECT_EQ(c.messages.size(), 2u);
  EXPECT_TRUE(Exists(src.substr(0, src.size() - 4) + "abcdefg.dat"));
}

// A source using all of the pool, every provider and every time table.
struct MaximalSource {
  std::string text;
  std::vector<std::pair<std::string, int>> numbers;
  int extra_line = 0;  // line of the record that needs one node more
};

MaximalSource MakeMaximal(bool one_node_more) {
  MaximalSource m;
  std::string& s = m.text;
  int line = 0;
  auto add = [&](const std::string& l) {
    s += l + "\r\n";
    ++line;
  };
  add("[Version]");
  add("290332;");
  add("[Provider]");
  for (int p = 0; p < 240; ++p) add(std::to_string(p) + " 0100" + std::to_string(p) + " P;");
  add("[Time]");
  for (int a = 0; a < 64; ++a) {
    std::string r = std::to_string(a);
    // The provider numbers run on from area to area, so area 1 starts at 48 and area 5 is back at
    // 0; a row stored under a neighbouring area shows up as a difference.
    for (int slot = 0; slot < 48; ++slot) r += " " + std::to_string((a * 48 + slot) % 240);
    add(r + ";");
  }
  add("[Area]");
  // Root, 10 first digits, 100 two-digit numbers, 388 three-digit ones: 499.
  for (int n = 0; n < 100; ++n) m.numbers.push_back({(n < 10 ? "0" : "") + std::to_string(n), 0});
  // The two-digit numbers already hold every prefix needed, so each three-digit number costs
  // exactly one node. 000 to 387 fill the pool, and 388 asks for node 500.
  for (int n = 0; n < 388 + (one_node_more ? 1 : 0); ++n) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", n);
    m.numbers.push_back({digits, 0});
  }
  for (size_t i = 0; i < m.numbers.size(); ++i) {
    m.numbers[i].second = static_cast<int>(i % 64);
    add(m.numbers[i].first + " " + std::to_string(m.numbers[i].second) + ";");
  }
  // Taken before [End] is added, so it is the line of the last number: 798 when one more is asked
  // for.
  m.extra_line = line;
  add("[End]");
  return m;
}

TEST(LcrCompilerTest, MaximalSourceCompilesAndDecodes) {
  const std::string dir = Dir("max");
  MaximalSource m = MakeMaximal(false);
  std::set<std::string> prefixes;
  for (const auto& [number, area] : m.numbers) {
    // Each distinct prefix needs one node, which gives the expected count independently of the
    // compiler.
    for (size_t k = 1; k <= number.size(); ++k) prefixes.insert(number.substr(0, k));
  }
  ASSERT_EQ(prefixes.size() + 1, 499u);  // the root is the 499th node

  WriteFile(dir + "/max.lcr", m.text);
  Compiled c = Compile(dir + "/max.lcr");
  ASSERT_EQ(c.result, 0) << ::testing::PrintToString(c.messages);
  EXPECT_EQ(c.messages[0], "16371 Bytes LCR Table for 'Orbis-V' written (499 tree entries used)\n");

  // One name for each of the two base addresses.
  for (const char* name : {"Orbis-V", "KOBOLD-BT_AP"}) {
    SCOPED_TRACE(name);
    LcrTableFile file;
    LcrTableContents contents;
    std::string error;
    ASSERT_TRUE(DecodeLcrTableFile(ReadFile(dir + "/max" + name + ".dat"), &file, &error)) << error;
    ASSERT_TRUE(DecodeLcrTable(file.table, &contents, &error)) << error;
    EXPECT_EQ(file.name, name);
    EXPECT_EQ(file.version, "290332");
    EXPECT_EQ(file.table.size(), 16371u);
    EXPECT_EQ(contents.node_count, 499);
    for (int p = 0; p < 240; ++p) EXPECT_EQ(contents.predials[p], "0100" + std::to_string(p));
    for (int a = 0; a < 64; ++a) {
      for (int slot = 0; slot < 48; ++slot) {
        ASSERT_EQ(contents.times[a][slot], (a * 48 + slot) % 240) << a << " " << slot;
      }
    }
    auto want = m.numbers;
    // The decoder's list is expected in digit order with a shorter number before its extensions,
    // such as 00 before 000, which is how the pairs sort.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(contents.numbers, want);
  }
}

TEST(LcrCompilerTest, OneNodeMoreIsTooMany) {
  const std::string dir = Dir("max1");
  MaximalSource m = MakeMaximal(true);
  WriteFile(dir + "/max.lcr", m.text);
  Compiled c = Compile(dir + "/max.lcr");
  EXPECT_EQ(c.result, 10);
  EXPECT_EQ(c.messages, std::vector<std::string>{"ERROR " + dir + "/max.lcr," +
                                                 std::to_string(m.extra_line) +
                                                 ": Telefon locate tree too large\n"});
  EXPECT_FALSE(Exists(dir + "/maxOrbis-V.dat"));
}

TEST(LcrCompilerTest, TablesStartEmptyForEveryCompilation) {
  const std::string dir = Dir("reset");
  WriteFile(dir + "/full.lcr",
            "[Name]\nK;\n[Provider]\n0 0190;\n[Restriction]\n1 0;\n[FlagsTimer]\n0 9;\n"
            "[Time]\n0 0;\n[Area]\n0301 0;\n");
  WriteFile(dir + "/bad.lcr", "[Provider]\n1 5;\n[Area]\n0301 0;\n");
  WriteFile(dir + "/empty.lcr", "[Name]\nK;\n");
  ASSERT_EQ(Compile(dir + "/full.lcr").result, 0);
  // The result 14 already depends on a fresh start: with the tables of full.lcr kept, 0301 would
  // be a duplicate and give 12.
  ASSERT_EQ(Compile(dir + "/bad.lcr").result, 14);
  ASSERT_EQ(Compile(dir + "/empty.lcr").result, 0);
  Bytes table(5892, 0);
  table[0] = 2;
  EXPECT_EQ(ReadFile(dir + "/empty.dat"), ExpectedTableFile("K", "999999", table, 0xF0000));
}

TEST(LcrCompilerTest, DecoderRejectsDamagedFiles) {
  const std::string dir = Dir("damaged");
  WriteFile(dir + "/d.lcr", "[Name]\nK;\n[Provider]\n0 01;\n[Time]\n1;\n[Area]\n12 1;\n");
  ASSERT_EQ(Compile(dir + "/d.lcr").result, 0);
  const std::string good = ReadFile(dir + "/d.dat");
  struct Case {
    const char* name;
    std::string text;
  };
  std::string bad_sum = good;
  size_t data = bad_sum.find(":FF");
  // Data starts nine characters into the record, so this is the low digit of its sixth byte. It
  // stays a valid hex digit, leaving only the checksum to reveal the change.
  bad_sum[data + 20] = bad_sum[data + 20] == '0' ? '1' : '0';
  std::string gap = good;
  gap.replace(gap.find(":FF0000"), 7, ":FF0001");
  const std::vector<Case> cases = {
      {"checksum", bad_sum},
      {"no end record", good.substr(0, good.find(":00000001FF"))},
      {"no block marker", good.substr(0, good.find(";block2"))},
      {"letter beyond F", std::string(good).replace(good.find(":FF") + 9, 1, "G")},
      {"gap", gap},
      {"no header", good.substr(good.find(":"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LcrTableFile file;
    LcrTableContents contents;
    std::string error;
    bool ok = DecodeLcrTableFile(c.text, &file, &error) && DecodeLcrTable(file.table, &contents, &error);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
  }
  LcrTableFile file;
  std::string error;
  ASSERT_TRUE(DecodeLcrTableFile(good, &file, &error)) << error;
  // A child link back to an earlier node would loop: it is refused.
  file.table[5892 + 21 * 2 + 1] = 1;
  LcrTableContents contents;
  EXPECT_FALSE(DecodeLcrTable(file.table, &contents, &error));
}

}  // namespace
}  // namespace nb::lcr
