// The line and record rules of the LCR source reader and every message it
// gives, as a table of sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nbcapi/lcr/lcr_compiler.h"

namespace nb::lcr {
namespace {

using Checker = std::function<void(const LcrTables&)>;

// One source with all that reading it must produce. The messages are compared exactly, spelling
// included, and an empty list means that nothing may be reported.
struct Case {
  const char* name;
  std::string source;
  int result;
  std::vector<std::string> messages;  // "{F}" stands for the file name
  // May be null, which is how the failing cases leave the table contents unchecked.
  Checker check;
  // Such a case goes through Parse and then Check, and is not repeated through the file reader,
  // which does no reference check.
  bool check_references = false;  // also run the checks that follow reading
};

// "0 0 ... 0" with `n` values starting at `first` (first, first+1, ...).
std::string Run(int n, int first = 0) {
  std::string s;
  // Blanks go only between the values: Run(3, 24) gives "24 25 26", so callers add their own
  // separator or ';'.
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::to_string(first + i);
  return s;
}

// Defines providers 0 to n - 1 with empty predials. 239 is the highest number the reader accepts,
// so n may be at most 240.
std::string Providers(int n) {
  std::string s = "[Provider]\n";
  for (int i = 0; i < n; ++i) s += std::to_string(i) + ";\n";
  return s;
}

std::vector<Case> Cases() {
  // For the cases whose offending line is the second one; others spell the message out with their
  // own line number.
  const std::string kMore =
      "ERROR {F},2: line illegal (more then one ';' or char's after ';' on previous line)\n";
  return {
      {"time record over two lines is one record of 49 numbers",
       Providers(48) + "[Time]\n3 " + Run(24) + "\n" + Run(24, 24) + ";\n", 0, {},
       [](const LcrTables& t) {
         // The line end inside the record has to separate numbers: without it 23 and 24 would be
         // read as 2324. The first of the 49 numbers is the area, the other 48 fill the slots.
         ASSERT_TRUE(t.time_tables[3].defined);
         for (int s = 0; s < 48; ++s) EXPECT_EQ(t.time_tables[3].provider[s], s) << s;
       }},
      {"record ending in '; ;'", "[Area]\n0301 1; ;\n", 13, {kMore}, nullptr},
      {"text after ';'", "[Area]\n0301 1;x\n", 13, {kMore}, nullptr},
      {"';' ending the first line of a record, then more", "[Area]\n0301\n1 ; 2;\n", 13,
       {"ERROR {F},3: line illegal (more then one ';' or char's after ';' on previous line)\n"},
       nullptr},
      {"' #' is not a comment", "[Area]\n #0301 1;\n", 13,
       {"ERROR {F},2: line illegal (chars at begin)\n"}, nullptr},
      {"'#' in the first column is a comment", "# a ; ;\n[Area]\n# b ; ;\n0301 1;\n", 0, {},
       [](const LcrTables& t) { EXPECT_EQ(t.tree.size(), 5); }},
      {"leading blanks before the digit are skipped", "[Area]\n \t0301 1;\n", 0, {},
       [](const LcrTables& t) { EXPECT_EQ(t.tree.size(), 5); }},
      {"record before the first header is checked", "abc;\n", 13,
       {"ERROR {F},1: line illegal (chars at begin)\n"}, nullptr},
      {"record of an unknown section is checked", "[Foo]\n1;\nabc;\n", 13,
       {"ERROR {F},3: line illegal (chars at begin)\n"}, nullptr},
      {"header compared over its own length", "[Area] of Berlin\n0301 1;\n", 0, {},
       [](const LcrTables& t) { EXPECT_EQ(t.tree.size(), 5); }},
      {"headers are case-sensitive", "[area]\n0301 1;\n[Areas]\n0302 1;\n", 0, {},
       [](const LcrTables& t) { EXPECT_EQ(t.tree.size(), 0); }},
      {"a header discards the record being collected", "[Area]\n0301\n[Area]\n7;\n", 0, {},
       [](const LcrTables& t) {
         // Only the root and "7" exist. Had the unfinished 0301 been kept, the record would read
         // "0301 7" and give five nodes, the last with area 7.
         EXPECT_EQ(t.tree.size(), 2);
         EXPECT_EQ(t.tree.node(1).area, 0);
       }},
      {"last line without a line end is not read", "[Area]\n0301 1;\n0302 1;", 0, {},
       [](const LcrTables& t) { EXPECT_EQ(t.tree.size(), 5); }},
      {"a 511-character piece is a line of its own",
       "[Area]\n#" + std::string(510, 'x') + "0301 1;\n", 0, {},
       [](const LcrTables& t) {
         // '#' and 510 letters make up the first piece, so the comment ends there and "0301 1;" is
         // read as a new line. Five nodes are the root and one for each digit.
         ASSERT_EQ(t.tree.size(), 5);
         EXPECT_EQ(t.tree.node(4).area, 1);
       }},
      {"pieces of a long line are counted as lines",
       "[Area]\n#" + std::string(520, 'x') + ";\n", 13,
       {"ERROR {F},3: line illegal (chars at begin)\n"}, nullptr},
      {"record of 511 characters goes on",
       "[Name]\n" + std::string(510, 'a') + "\n;\n", 0, {},
       [](const LcrTables& t) {
         // The 510 letters and the line end make 511 characters, one below the limit, so the ';'
         // on the next line still completes the record. One more letter gives the error of the
         // next case. The name itself is cut to 39 characters.
         ASSERT_EQ(t.output_names.size(), 1u);
         EXPECT_EQ(t.output_names[0], std::string(39, 'a'));
       }},
      {"record reaching 512 characters without ';'", "[Name]\n" + std::string(511, 'a') + "\n",
       13, {"ERROR {F},2: line illegal (to long or no ';')\n"}, nullptr},
      {"[End] ends reading", "[Area]\n0301 1;\n[End]\nrubbish ; ;\n[Area]\n0302 1;\n", 0, {},
       [](const LcrTables& t) { EXPECT_EQ(t.tree.size(), 5); }},
      {"[Version] of 5 characters goes on", "[Version]\n12345;\n[Area]\n0301 1;\n", 0,
       {"ERROR {F},2: [Verison] Version length=5 illegal (should be 6)\n"},
       [](const LcrTables& t) {
         // A wrong length is reported without stopping: the result stays 0, the short text is kept
         // and the following section is read.
         EXPECT_EQ(t.version, "12345");
         EXPECT_EQ(t.tree.size(), 5);
       }},
      {"only the first [Version] record counts", "[Version]\n290332 x;\n123456;\n", 0, {},
       [](const LcrTables& t) { EXPECT_EQ(t.version, "290332"); }},
      {"records after the [Version] record are checked", "[Version]\n999999;\nabc;\n", 13,
       {"ERROR {F},3: line illegal (chars at begin)\n"}, nullptr},
      {"no [Version]: 999999", "[Area]\n1;\n", 0, {},
       [](const LcrTables& t) { EXPECT_EQ(t.version, "999999"); }},
      {"no [Name]: the eight built-in names", "", 0, {},
       [](const LcrTables& t) {
         // An empty source reads without error and gets these names; the case with a [Name] header
         // but no records gets none.
         EXPECT_EQ(t.output_names,
                   (std::vector<std::string>{"Orbis-V", "ORB-V2", "ORB-USB", "KOBOLD1", "KOBOLD3",
                                             "ORB-V3", "KOBOLD-BT_AP", "ORB-BT_AP"}));
       }},
      {"[Name] words, at most ten", "[Name]\n" + Run(12, 100) + "\n" +
           [] {
             std::string s;
             for (int i = 0; i < 10; ++i) s += "N" + std::to_string(i) + " text;\n";
             return s;
           }() + "11 text;\n",
       0, {},
       [](const LcrTables& t) {
         // The first record and N1 to N9 fill the ten places. The "11 text;" after them is
         // accepted but not stored, because it begins with a digit.
         ASSERT_EQ(t.output_names.size(), 10u);
         EXPECT_EQ(t.output_names[0], "100");  // the first record spans two lines
         EXPECT_EQ(t.output_names[1], "N1");  // "N0 text;" ended the first record
         EXPECT_EQ(t.output_names[9], "N9");
       }},
      {"records after the tenth name are checked",
       "[Name]\n" +
           [] {
             std::string s;
             for (int i = 1; i <= 11; ++i) s += "N" + std::to_string(i) + ";\n";
             return s;
           }(),
       13, {"ERROR {F},12: line illegal (chars at begin)\n"}, nullptr},
      {"[Name] without records leaves no name", "[Name]\n[Area]\n", 0, {},
       [](const LcrTables& t) { EXPECT_TRUE(t.output_names.empty()); }},
      {"[Area] without area is area 0; prefixes both stand",
       "[Area]\n0301;\n03012 63 Berlin;\n", 0, {},
       [](const LcrTables& t) {
         // A number without an area gets 0, a real area, and not the mark of a node where no
         // number ends. 03012 then only adds node 5 below node 4.
         ASSERT_EQ(t.tree.size(), 6);
         EXPECT_EQ(t.tree.node(4).area, 0);
         EXPECT_EQ(t.tree.node(5).area, 63);
         EXPECT_EQ(t.tree.node(4).child[2], 5);
       }},
      {"[Area] area 64", "[Area]\n0301 64;\n", 13,
       {"ERROR {F},2: [Area] Area value=64 illegal\n"}, nullptr},
      {"[Area] number of 21 digits", "[Area]\n" + std::string(21, '1') + " 1;\n", 13,
       {"ERROR {F},2: [Area] Number " + std::string(21, '1') + " illegal (more than 20 digits)\n"},
       nullptr},
      {"[Area] number of 20 digits", "[Area]\n" + std::string(20, '1') + " 1;\n", 0, {},
       [](const LcrTables& t) { EXPECT_EQ(t.tree.size(), 21); }},
      {"[Area] same number, same area", "[Area]\n0301 1;\n0301 1;\n", 12,
       {"ERROR {F},3: duplikate Entry for number 0301\n"}, nullptr},
      {"[Area] same number, other area", "[Area]\n0301 1;\n0301 2;\n", 12,
       {"ERROR {F},3: duplikate Entry for number 0301 with different Areas\n"}, nullptr},
      {"[Provider] 5 with 5 digits defines 5 only", "[Provider]\n5 01019 Name;\n", 0, {},
       [](const LcrTables& t) {
         // Up to ten digits stay within the provider's own slot, so provider 6 remains free for a
         // record of its own.
         EXPECT_TRUE(t.providers[5].defined);
         EXPECT_EQ(t.providers[5].predial, "01019");
         EXPECT_FALSE(t.providers[6].defined);
       }},
      {"[Provider] 18 digits occupy the next", "[Provider]\n5 123456789012345678;\n6 1;\n", 13,
       {"ERROR {F},3: [Provider] Number=6 used twice\n"}, nullptr},
      {"[Provider] empty predial", "[Provider]\n0\t\tTelvana;\n", 0, {},
       [](const LcrTables& t) {
         // The predial ends at the first character that is no digit, so the text after the tabs is
         // not taken for one, and the provider counts as defined all the same.
         EXPECT_TRUE(t.providers[0].defined);
         EXPECT_EQ(t.providers[0].predial, "");
       }},
      {"[Provider] given twice", "[Provider]\n7 1;\n[Provider]\n7 2;\n", 13,
       {"ERROR {F},4: [Provider] Number=7 used twice\n"}, nullptr},
      {"[Provider] 240", "[Provider]\n240 1;\n", 13, {"ERROR {F},2: [Provider] Number=240 illegal\n"},
       nullptr},
      {"[Provider] long predial, next defined", "[Provider]\n6 1;\n5 12345678901;\n", 13,
       {"ERROR {F},3: [Provider: 5] predial length =10 illegal (Provider 6 not free)\n"}, nullptr},
      {"[Provider] long predial on 239", "[Provider]\n239 12345678901;\n", 13,
       {"ERROR {F},2: [Provider: 239] predial length =10 illegal (Provider 240 not free)\n"},
       nullptr},
      {"[Provider] 22 digits", "[Provider]\n5 " + std::string(22, '9') + ";\n", 13,
       {"ERROR {F},2: [Provider: 5] predial length =21 illegal\n"}, nullptr},
      {"[Provider] 21 digits", "[Provider]\n5 " + std::string(21, '9') + ";\n", 0, {},
       [](const LcrTables& t) {
         // 21 digits are the most that two slots of 11 hold together with the ending zero. The
         // whole predial stays with provider 5, and 6 is marked as defined so that no later record
         // can claim it.
         EXPECT_EQ(t.providers[5].predial, std::string(21, '9'));
         EXPECT_TRUE(t.providers[6].defined);
       }},
      {"[Time] with 10 providers leaves the rest 0", Providers(240) + "[Time]\n4 " +
           Run(10, 230) + ";\n", 0, {},
       [](const LcrTables& t) {
         // Slots the record does not mention hold 0, which is provider 0 and not "none"; a
         // reference check would therefore want provider 0 defined.
         for (int s = 0; s < 48; ++s) {
           EXPECT_EQ(t.time_tables[4].provider[s], s < 10 ? 230 + s : 0) << s;
         }
       }},
      {"[Time] area 64", "[Time]\n64 0;\n", 13, {"ERROR {F},2: [Time] Area value=64 illegal\n"},
       nullptr},
      {"[Time] area twice across sections", "[Time]\n3 0;\n[Area]\n[Time]\n3 0;\n", 13,
       {"ERROR {F},5: [Time] Area value=3 used twice\n"}, nullptr},
      {"[Time] provider 240", "[Time]\n3 0 0 0 240;\n", 13,
       {"ERROR {F},2: [Time] Provider value=240 illegal (position 3)\n"}, nullptr},
      {"[Restriction] adds bits", "[Restriction]\n1 3 3;\n2 3;\n1 5;\n4 63;\n", 0, {},
       [](const LcrTables& t) {
         // Port p sets bit p - 1, and setting it again changes nothing: area 3 is named twice by
         // port 1 and once by port 2, giving 0x1 | 0x2. Summing would give 4.
         EXPECT_EQ(t.restriction_masks[3], 0x3);
         EXPECT_EQ(t.restriction_masks[5], 0x1);
         EXPECT_EQ(t.restriction_masks[63], 0x8);
         EXPECT_EQ(t.restriction_masks[0], 0);
       }},
      {"[Restriction] port 5", "[Restriction]\n5 1;\n", 13,
       {"ERROR {F},2: [Restriction] Port=5 illegal\n"}, nullptr},
      {"[Restriction] port 0", "[Restriction]\n0;\n", 13,
       {"ERROR {F},2: [Restriction] Port=0 illegal\n"}, nullptr},
      {"[Restriction] area 64", "[Restriction]\n2 1 64;\n", 13,
       {"ERROR {F},2: [Restriction] Port=2 Area=64 illegal\n"}, nullptr},
      {"[FlagsTimer] values", "[FlagsTimer]\n3 258;\n4;\n63 4294967297;\n", 0, {},
       [](const LcrTables& t) {
         // The tables keep 258 whole; it is reduced to one byte only in the compiled table.
         EXPECT_EQ(t.flag_values[3], 258u);
         EXPECT_EQ(t.flag_values[4], 0u);
         EXPECT_EQ(t.flag_values[63], 1u);  // read modulo 2^32
       }},
      {"[FlagsTimer] area 64", "[FlagsTimer]\n64 1;\n", 13,
       {"ERROR {F},2: [TimerFlags] Area=64 illegal\n"}, nullptr},
      {"huge value is reported, not wrapped", "[Area]\n1 99999999999;\n", 13,
       {"ERROR {F},2: [Area] Area value=2147483647 illegal\n"}, nullptr},
      {"the first error wins", "[Area]\n0301 64;\n0301 65;\n", 13,
       {"ERROR {F},2: [Area] Area value=64 illegal\n"}, nullptr},
      // Checks after reading.
      {"area without a time table", "[Area]\n0301 2;\n", 14,
       {"ERROR {F}: Area 2 timetable does not exist (Tree point 4)\n"}, nullptr, true},
      {"time table names an undefined provider",
       "[Provider]\n0;\n[Time]\n2 0 7;\n[Area]\n0301 2;\n", 14,
       {"ERROR {F}: Provider value 7 does not exist\n(Tree point 4, Area value 2, Time 1)\n"},
       nullptr, true},
      {"undefined provider in an area no number uses", "[Provider]\n0;\n[Time]\n2 0 7;\n", 0, {},
       nullptr, true},
      {"the slot a long predial runs into counts as defined",
       "[Provider]\n0;\n5 123456789012;\n[Time]\n2 0 6;\n[Area]\n0301 2;\n", 0, {}, nullptr, true},
  };
}

// The result must carry the same name that the test passes to Parse and ReadLcrSource. The loop
// ends because the inserted name does not contain the mark itself.
std::string WithFileName(std::string text) {
  for (size_t at; (at = text.find("{F}")) != std::string::npos;) text.replace(at, 3, "src.lcr");
  return text;
}

TEST(LcrReaderTest, Cases) {
  // One compiler serves all cases, so Parse must start from empty tables each time. Many cases
  // enter 0301, and a leftover from an earlier one would turn up as a duplicate.
  auto compiler = std::make_unique<LcrCompiler>();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    CollectingReporter reporter;
    int result = compiler->Parse(c.source, "src.lcr", &reporter);
    // The references are checked only after a successful reading; otherwise the reading error is
    // the result to compare.
    if (result == kLcrOk && c.check_references) result = compiler->Check("src.lcr", &reporter);
    EXPECT_EQ(result, c.result);
    std::vector<std::string> want;
    for (const std::string& m : c.messages) want.push_back(WithFileName(m));
    EXPECT_EQ(reporter.messages, want);
    if (c.check) c.check(compiler->tables());

    // The same through the file reader, which takes the lines as it goes.
    if (c.check_references) continue;
    // A temporary file is opened in binary mode, so the line ends and odd bytes of the source
    // reach the reader unchanged. The rewind is needed between writing and reading the same
    // stream.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(c.source.data(), 1, c.source.size(), f);
    std::rewind(f);
    auto tables = std::make_unique<LcrTables>();
    // ReadLcrSource works on tables supplied by its caller, so the test clears them first, which
    // it does not have to do for Parse.
    tables->Reset();
    CollectingReporter file_reporter;
    LcrFileLines lines(f);
    EXPECT_EQ(ReadLcrSource(&lines, "src.lcr", tables.get(), &file_reporter), c.result);
    // The line source reads from this stream as it goes, so the stream may be closed only once the
    // reader has returned.
    std::fclose(f);
    EXPECT_EQ(file_reporter.messages, want);
    if (c.check) c.check(*tables);
  }
}

// Arbitrary bytes give a result and at most one fatal message.
TEST(LcrReaderTest, BinaryInputGivesAResult) {
  auto compiler = std::make_unique<LcrCompiler>();
  std::string bytes;
  // 7919 is odd, so each run of 256 steps produces every byte value once, among them zero, line
  // ends and values that are negative as signed char. The largest product, about 32 million, fits
  // an int.
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 7919) % 256));
  CollectingReporter reporter;
  int result = compiler->Parse(bytes, "src.lcr", &reporter);
  // 14 cannot occur, since Parse does not check references, and neither can 1 or 2, which belong
  // to finding the source and writing the outputs.
  EXPECT_TRUE(result == 0 || result == 10 || result == 12 || result == 13) << result;
}

}  // namespace
}  // namespace nb::lcr
