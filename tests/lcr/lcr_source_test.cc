// CLcrSource: the written form, saving through the temporary file, loading,
// and the round trip through the table compiler.
#include "nbcapi/lcr/lcr_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "nbcapi/lcr/lcr_compiler.h"
#include "nbcapi/lcr/lcr_table_file.h"
#include "nbcapi/platform/file_io.h"
#include "tests/lcr/lcr_test_util.h"

namespace nb {
namespace {


// The names in `dir`, sorted.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  // directory_iterator returns names in no fixed order, so they are sorted before being compared
  // with a literal list.
  std::sort(names.begin(), names.end());
  return names;
}
using lcr::test::ReadFile;
using lcr::test::WriteFile;

std::string Dir(const std::string& name) { return nb::testing::PrivateWorld::Dir(name); }

// Half of a time entry's 48 cells. The tab after the last zero matters: two halves joined directly
// still read as 48 separate cells.
std::string Zeros24() {
  std::string s;
  for (int i = 0; i < 24; ++i) s += "0\t";
  return s;
}

TEST(LcrSourceTest, WrittenForm) {
  const std::string dir = Dir("written");
  CLcrSource src;
  src.SetName("K200 Externberechtigungen");
  src.AddProvider("Telvana", "", "0");
  src.AddArea("Berlin", "0301", 2);
  // The first index is the port counted from 0 and the second the zone, so this becomes "1 2;"
  // under [Restriction].
  src.barred[0][2] = true;
  src.flag_values[5] = 77;
  src.FindOrAddTime("2").name = "Fern";
  ASSERT_TRUE(src.Save(dir + "/x.lcr"));
  EXPECT_FALSE(src.IsDirty());
  // The comparison is byte for byte, so the layout counts too. All four ports get a line even when
  // nothing is barred, whereas [FlagsTimer] lists area 5 and leaves out the areas whose value is
  // 0. A time entry has its name on the ### line, then 24 cells behind the area number and 24 more
  // on a line that starts with a tab.
  const std::string want =
      "[Version]\r\n999999;\r\n"
      "[Name]\r\nK200 Externberechtigungen;\r\n"
      "[Area]\r\n0301\t2\tBerlin;\r\n"
      "[Provider]\r\n0\t\tTelvana;\r\n"
      "[Restriction]\r\n1 2;\r\n2;\r\n3;\r\n4;\r\n"
      "[FlagsTimer]\r\n5\t77;\r\n"
      "[Time]\r\n### Fern\r\n2\t" + Zeros24() + "\r\n\t" + Zeros24() + ";\r\n"
      "[End]\r\n";
  EXPECT_EQ(ReadFile(dir + "/x.lcr"), want);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"x.lcr"});  // no temporary file left

  CLcrSource back;
  ASSERT_TRUE(back.Load(dir + "/x.lcr"));
  ASSERT_EQ(back.Areas().size(), 1u);
  EXPECT_EQ(back.Areas()[0].number, "0301");
  EXPECT_EQ(back.Areas()[0].zone, "2");
  EXPECT_EQ(back.Areas()[0].name, "Berlin");
  EXPECT_TRUE(back.barred[0][2]);
  EXPECT_FALSE(back.barred[1][2]);
  EXPECT_EQ(back.flag_values[5], 77u);
  EXPECT_EQ(back.Name(), "K200 Exter");  // the loader keeps ten characters
  ASSERT_EQ(back.Providers().size(), 1u);
  EXPECT_EQ(back.Providers()[0].number, "0");
  EXPECT_EQ(back.Providers()[0].predial, "");
  EXPECT_EQ(back.Providers()[0].name, "Telvana");
  EXPECT_FALSE(back.IsDirty());
  // This has to follow the dirty check, because FindOrAddTime adds an entry it cannot find and
  // marks the source dirty. An added entry has no name, so "Fern" shows that the record really was
  // loaded.
  EXPECT_EQ(back.FindOrAddTime("2").name, "Fern");
}

TEST(LcrSourceTest, SortsBeforeWriting) {
  const std::string dir = Dir("sort");
  CLcrSource src;
  src.AddArea("a", "1", 3);
  src.AddArea("b", "2", 1);
  src.AddArea("c", "3", 3);
  src.AddArea("d", "4", 1);
  src.AddProvider("ten", "", "10");
  src.AddProvider("two", "", "2");
  src.FindOrAddTime("1");
  src.FindOrAddTime("10");
  src.FindOrAddTime("3");
  ASSERT_TRUE(src.Save(dir + "/s.lcr"));
  // Save sorts the object's own list and not just the text it writes, so the new order can be read
  // from Areas(). The sort goes by zone and is stable: zones 3, 1, 3, 1 for a, b, c, d give b, d,
  // a, c.
  std::vector<std::string> order;
  for (const auto& a : src.Areas()) order.push_back(a.name);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "a", "c"}));
  std::string text = ReadFile(dir + "/s.lcr");
  // Providers sort by numeric value; compared as text, "10" would come before "2".
  EXPECT_LT(text.find("2\t\ttwo;"), text.find("10\t\tten;"));
  // The line break before the area number and the tab after it pin the match to the start of a
  // time record, so 1 is not found inside 10.
  EXPECT_LT(text.find("\r\n1\t0"), text.find("\r\n3\t0"));
  EXPECT_LT(text.find("\r\n3\t0"), text.find("\r\n10\t0"));
}

TEST(LcrSourceTest, FindOrAddTime) {
  CLcrSource src;
  CLcrSource::TimeEntry& five = src.FindOrAddTime("5");
  five.name = "Fünf";
  // Addresses are compared, not contents, to show that the very same entry comes back rather than
  // an equal copy.
  EXPECT_EQ(&src.FindOrAddTime("5"), &five);
  EXPECT_EQ(&src.FindOrAddTime("05"), &five);  // same numeric value
  CLcrSource::TimeEntry& three = src.FindOrAddTime("3");
  EXPECT_EQ(&src.Times().front(), &three);  // new entries go first
  EXPECT_EQ(&src.FindOrAddTime("5"), &five);  // still valid
  for (const std::string& cell : three.cells) EXPECT_EQ(cell, "0");
  EXPECT_TRUE(three.name.empty());
  // The name was assigned straight to the field, so the flag comes from FindOrAddTime itself.
  EXPECT_TRUE(src.IsDirty());
}

TEST(LcrSourceTest, TextsInTheFileCodePage) {
  const std::string dir = Dir("ansi");
  CLcrSource src;
  src.AddArea("Müller; Süd\r\nx", "0301", 2);
  // The 70 and 25 characters are cut to 60 and 20, the longest name and number the loader takes
  // (see LoadCases). Uncut, the saved file could not be loaded again.
  src.AddArea(std::string(70, 'n'), std::string(25, '1'), 12);
  ASSERT_TRUE(src.Save(dir + "/a.lcr"));
  // In the text expected below, the literal is split after \xFC because the d that follows is a
  // hex digit and would be read as part of the escape.
  std::string text = ReadFile(dir + "/a.lcr");
  // Windows-1252 bytes; ';' and line ends inside a text become spaces.
  EXPECT_NE(text.find("0301\t2\tM\xFCller  S\xFC" "d  x;\r\n"), std::string::npos);
  CLcrSource back;
  ASSERT_TRUE(back.Load(dir + "/a.lcr"));
  ASSERT_EQ(back.Areas().size(), 2u);
  // Zone 12 is stored as 1, so that entry sorts first; long texts are cut.
  EXPECT_EQ(back.Areas()[0].zone, "1");
  EXPECT_EQ(back.Areas()[0].name, std::string(60, 'n'));
  EXPECT_EQ(back.Areas()[0].number, std::string(20, '1'));
  EXPECT_EQ(back.Areas()[1].name, "Müller  Süd  x");

  // AddArea had already turned 12 into 1 before the save above, so the loader's own handling of
  // zone 12 needs a text that still contains it.
  CLcrSource loaded;
  ASSERT_TRUE(loaded.LoadText("[Version]\r\n999999;\r\n[Name]\r\nN;\r\n[Area]\r\n0301\t12\tB;\r\n"));
  ASSERT_EQ(loaded.Areas().size(), 1u);
  EXPECT_EQ(loaded.Areas()[0].zone, "1");
  EXPECT_EQ(loaded.Areas()[0].number, "0301");
}

TEST(LcrSourceTest, LoadCases) {
  const std::string head = "[Version]\r\n999999;\r\n[Name]\r\nN;\r\n";
  const std::string time_record = "### Z\r\n1\t" + Zeros24() + "\r\n\t" + Zeros24() + ";\r\n";
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  // Several refused texts sit just past a limit: area 64 where 63 is the last, or 4294967296,
  // which is 2^32. Zeros24().substr(2) drops one zero with its tab, leaving 24 + 23 = 47 cells.
  // The binary case passes its length because a plain literal would end at the first NUL; its 25
  // bytes reach to the line end after [Area].
  const std::vector<Case> cases = {
      {"comments before [Version]", "# x\r\n#y\r\n" + head + "[Area]\r\n0301\t2\tB;\r\n", true},
      {"zone 12 loads as zone 1", head + "[Area]\r\n0301\t12\tB;\r\n", true},
      {"zone and name without number", head + "[Area]\r\n2\tBerlin;\r\n", true},
      {"lower-case headers", "[version]\r\n999999;\r\n[name]\r\nN;\r\n[area]\r\n", true},
      {"time record", head + "[Time]\r\n" + time_record + "[End]\r\n", true},
      {"time record without name", head + "[Time]\r\n1\t" + Zeros24() + Zeros24() + ";\r\n", true},
      {"no line ends but LF", "[Version]\n999999;\n[Name]\nN;\n[Area]\n0301\t2\tB;", true},
      {"empty file", "", false},
      {"no [Version]", "[Name]\r\nN;\r\n", false},
      {"text before [Version]", "x\r\n" + head, false},
      {"sections out of order", head + "[Provider]\r\n[Area]\r\n", false},
      {"section twice", head + "[Area]\r\n[Area]\r\n", false},
      {"unknown section", head + "[Foo]\r\n", false},
      {"line over 511", head + "[Area]\r\n0301\t2\t" + std::string(600, 'x') + ";\r\n", false},
      {"area name over 60", head + "[Area]\r\n0301\t2\t" + std::string(61, 'x') + ";\r\n", false},
      {"area number over 20", head + "[Area]\r\n" + std::string(21, '1') + "\t2\tB;\r\n", false},
      {"area line without ';'", head + "[Area]\r\n0301\t2\tB\r\n", false},
      {"two ';'", head + "[Area]\r\n0301\t2\tB;;\r\n", false},
      {"provider number over 3", head + "[Provider]\r\n1234\t\tX;\r\n", false},
      {"restriction port 5", head + "[Restriction]\r\n5 1;\r\n", false},
      {"restriction zone 10", head + "[Restriction]\r\n1 10;\r\n", false},
      {"five restriction lines", head + "[Restriction]\r\n1;\r\n2;\r\n3;\r\n4;\r\n1;\r\n", false},
      {"flag area 64", head + "[FlagsTimer]\r\n64\t1;\r\n", false},
      {"flag value over 32 bits", head + "[FlagsTimer]\r\n1\t4294967296;\r\n", false},
      {"time record of 47 cells",
       head + "[Time]\r\n1\t" + Zeros24() + Zeros24().substr(2) + ";\r\n", false},
      {"time record cut off", head + "[Time]\r\n### Z\r\n1\t" + Zeros24() + "\r\n", false},
      {"time name over 30", head + "[Time]\r\n### " + std::string(31, 'z') + "\r\n1\t" +
           Zeros24() + Zeros24() + ";\r\n", false},
      {"binary", std::string("[Version]\r\n\0\xff\x01;\r\n[Area]\r\n\0\0;", 25), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLcrSource src;
    EXPECT_EQ(src.LoadText(c.text), c.ok);
    // IsLoaded is true even after a refused text, so it cannot stand in for the return value of
    // LoadText.
    EXPECT_TRUE(src.IsLoaded());
  }
  CLcrSource src;
  EXPECT_FALSE(src.Load(Dir("load") + "/missing.lcr"));
  EXPECT_FALSE(src.Load(Dir("load")));        // a folder
  // The loader must stop reading by itself at some size; waiting for the end of this file would
  // hang the test.
  EXPECT_FALSE(src.Load("/dev/zero"));        // never ends
  const std::string big = Dir("load") + "/big.lcr";
  std::string comments;
  while (comments.size() <= CLcrSource::kMaxFileSize) comments += "# comment\r\n";
  WriteFile(big, "[Version]\r\n999999;\r\n" + comments);
  EXPECT_FALSE(src.Load(big));
  // The same content with 1000 bytes of comments loads, so the refusal above is due to size alone.
  // The cut falls inside the 91st comment line, which loses its LF.
  WriteFile(big, "[Version]\r\n999999;\r\n" + comments.substr(0, 1000));
  EXPECT_TRUE(src.Load(big));
}

TEST(LcrSourceTest, FailedSaveKeepsThePreviousFile) {
  const std::string dir = Dir("failsave");
  WriteFile(dir + "/x.lcr", "previous");
  CLcrSource src;
  src.AddArea("a", "1", 1);
  // Each step of the replacement failing in turn (making the temporary file,
  // the rename) leaves the previous file and no temporary file.
  for (int nth : {1, 2}) {
    // The number picks which file operation fails, counted from 1. It goes back to 0 before the
    // checks, so that they and the next round start without a fault.
    SetFileFaultForTesting(nth, false);
    EXPECT_FALSE(src.Save(dir + "/x.lcr")) << "fault " << nth;
    SetFileFaultForTesting(0, false);
    EXPECT_EQ(ReadFile(dir + "/x.lcr"), "previous") << "fault " << nth;
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"x.lcr"}) << "fault " << nth;
    // A completed save clears the flag, as WrittenForm checks. Clearing it after a failed one
    // would pass off unsaved changes as stored.
    EXPECT_TRUE(src.IsDirty());
  }

  // The temporary file is written but cannot replace the target (a folder
  // holding a file): it is removed again.
  std::filesystem::create_directories(dir + "/y.lcr/inside");
  EXPECT_FALSE(src.Save(dir + "/y.lcr"));
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"x.lcr", "y.lcr"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/y.lcr/inside"));

  // A target whose name ends in "tmp" still keeps its data.
  ASSERT_TRUE(src.Save(dir + "/ztmp"));
  CLcrSource back;
  // Loading the file back shows that the target outlived the cleanup of the temporary file, which
  // the result of Save alone would not.
  EXPECT_TRUE(back.Load(dir + "/ztmp"));
  EXPECT_EQ(back.Areas().size(), 1u);
}

// What the external-restriction entry points do: fill, save, compile, then
// load and read back.
TEST(LcrSourceTest, SetThenGetRestrictions) {
  const std::string dir = Dir("setget");
  const std::string file = dir + "/Extern.lcr";
  // Both prefix arrays are flat: slot j of zone z is at 10 * z + j.
  std::string zone_names[10], prefixes[100], prefix_names[100];
  bool flags[4][10] = {};
  for (int z = 0; z < 10; ++z) {
    zone_names[z] = z == 4 ? "" : "Zone " + std::to_string(z) + " Ä";
    for (int j = 0; j < 10; ++j) {
      if ((z + j) % 3 == 0) continue;  // gaps stay out of the file
      // The number encodes its own slot, so the table can be checked without a lookup: zone 2,
      // slot 3 gives "0123", and 123 - 100 = 23 leads back to zone 2. All numbers have four
      // digits, so none is the beginning of another.
      prefixes[10 * z + j] = "0" + std::to_string(100 + 10 * z + j);
      prefix_names[10 * z + j] = "P" + std::to_string(10 * z + j);
    }
    // Exactly one port is barred in each zone, for example port index 3 in zone 2, so a mix-up of
    // ports or zones shows.
    for (int p = 0; p < 4; ++p) flags[p][z] = (p + z) % 4 == 1;
  }
  {
    CLcrSource src;
    src.SetName("K200 Externberechtigungen");
    src.AddProvider("Telvana", "", "0");
    for (int z = 0; z < 10; ++z) {
      for (int j = 0; j < 10; ++j) {
        if (!prefixes[10 * z + j].empty()) {
          src.AddArea(prefix_names[10 * z + j], prefixes[10 * z + j], z);
        }
      }
      for (int p = 0; p < 4; ++p) src.barred[p][z] = flags[p][z];
      std::string area = std::to_string(z);
      CLcrSource::TimeEntry& t = src.FindOrAddTime(area);
      t.name = zone_names[z];
      t.area = area;
    }
    ASSERT_TRUE(src.Save(file));
  }

  lcr::CollectingReporter reporter;
  ASSERT_EQ(lcr::Make_LCRTable(file, &reporter), 0) << ::testing::PrintToString(reporter.messages);
  lcr::LcrTableFile table_file;
  lcr::LcrTableContents table;
  std::string error;
  ASSERT_TRUE(lcr::DecodeLcrTableFile(ReadFile(dir + "/Extern.dat"), &table_file, &error));
  ASSERT_TRUE(lcr::DecodeLcrTable(table_file.table, &table, &error)) << error;
  // The compiler keeps just "K200" of the full name, while the loader keeps ten characters.
  EXPECT_EQ(table_file.name, "K200");
  for (int z = 0; z < 10; ++z) {
    // Bit p of an area's mask stands for port index p, so zone 2 with port index 3 barred expects
    // 8.
    unsigned mask = 0;
    for (int p = 0; p < 4; ++p) mask |= flags[p][z] ? 1u << p : 0;
    EXPECT_EQ(table.masks[z], mask) << z;
  }
  for (const auto& [number, area] : table.numbers) {
    int k = std::stoi(number) - 100;
    EXPECT_EQ(area, k / 10) << number;
  }

  CLcrSource back;
  ASSERT_TRUE(back.Load(file));
  int next[10] = {};
  std::string got_prefixes[100], got_names[100];
  // Save has grouped the areas by zone and kept their order within each, so counting per zone in
  // next puts them back in the order they were added.
  for (const auto& a : back.Areas()) {
    int z = a.zone[0] - '0';
    if (next[z] < 10) {
      got_prefixes[10 * z + next[z]] = a.number;
      got_names[10 * z + next[z]] = a.name;
      ++next[z];
    }
  }
  for (int z = 0; z < 10; ++z) {
    EXPECT_EQ(back.FindOrAddTime(std::to_string(z)).name, zone_names[z]) << z;
    for (int p = 0; p < 4; ++p) EXPECT_EQ(back.barred[p][z], flags[p][z]) << p << " " << z;
    // The prefixes of a zone in the order given, gaps closed up.
    int j2 = 0;
    // j walks the slots as given and j2 the closed-up ones. In zone 0 the slots 0, 3, 6 and 9 are
    // gaps, so slot 1 ("0101") is expected at 0 and j2 ends at 6.
    for (int j = 0; j < 10; ++j) {
      if (prefixes[10 * z + j].empty()) continue;
      EXPECT_EQ(got_prefixes[10 * z + j2], prefixes[10 * z + j]);
      EXPECT_EQ(got_names[10 * z + j2], prefix_names[10 * z + j]);
      ++j2;
    }
    // Equal counts rule out extra areas that the loop above would not see.
    EXPECT_EQ(next[z], j2);
  }
}

}  // namespace
}  // namespace nb
