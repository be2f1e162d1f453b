// nbctl lcr compile / dump as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/lcr/lcr_test_util.h"

namespace nb::lcr {
namespace {

struct ToolRun {
  int status;
  std::string out;  // standard output and standard error
};

// The shell splits the command, so paths in args must not contain blanks. A status of -1 means
// that the tool could not be started or did not exit normally, and it matches no expected result.
ToolRun Nbctl(const std::string& args) {
  std::string command = std::string(NBCTL_PATH) + " " + args + " 2>&1";
  ToolRun run{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
  int status = pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(LcrVerbTest, CompileAndDump) {
  const std::string dir = nb::testing::PrivateWorld::Dir("verb");
  // [Area] comes last here, an order that CLcrSource refuses but the compiler accepts.
  test::WriteFile(dir + "/ok.lcr",
                  "[Version]\n290332;\n[Name]\nK200;\n[Provider]\n0;\n3 01013;\n"
                  "[Restriction]\n2 7;\n[FlagsTimer]\n7 9;\n[Time]\n7 3 0 3;\n"
                  "[Area]\n0301 7;\n089 7;\n");
  ToolRun compile = Nbctl("lcr compile " + dir + "/ok.lcr");
  EXPECT_EQ(compile.status, 0);
  // The numbers 0301 and 089 share their first digit, so they need six digit nodes, which makes
  // seven with the root.
  EXPECT_EQ(compile.out, "6039 Bytes LCR Table for 'K200' written (7 tree entries used)\n");

  ToolRun dump = Nbctl("lcr dump " + dir + "/ok.dat");
  EXPECT_EQ(dump.status, 0) << dump.out;
  for (const char* line : {"name: K200\n", "version: 290332\n", "base: 0xF0000\n",
                           "provider 3: 01013\n", "flags area 7: 9\n",
                           "restriction area 7: ports 2\n", "number 0301 -> area 7\n",
                           "number 089 -> area 7\n", "tree: 7 nodes\n"}) {
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << dump.out;
  }
  // The source gives three cells for area 7; the ones left out appear as 0.
  EXPECT_NE(dump.out.find("time area 7: 3 0 3 0 0"), std::string::npos) << dump.out;

  std::string text = test::ReadFile(dir + "/ok.dat");
  // ":FF" starts the first full record of 255 bytes. The colon, length, address and type take 9
  // characters, so offset 12 is the second digit of the second data byte.
  text[text.find(":FF") + 12] ^= 1;  // one data digit changes: the checksum no longer fits
  test::WriteFile(dir + "/bad.dat", text);
  // Status 2 stands for a file that was read but refused, 1 for one that is not there.
  EXPECT_EQ(Nbctl("lcr dump " + dir + "/bad.dat").status, 2);
  EXPECT_EQ(Nbctl("lcr dump " + dir + "/none.dat").status, 1);
}

TEST(LcrVerbTest, ExitStatusIsTheResult) {
  const std::string dir = nb::testing::PrivateWorld::Dir("verb_results");
  struct Case {
    const char* source;  // nullptr: no file
    int status;
  };
  // The statuses are the compiler's results passed through. 12 comes from a number listed twice,
  // 13 from one that is not made of digits, and 14 from an area without any provider or time
  // entry.
  const Case cases[] = {
      {nullptr, 1},
      {"[Name]\n", 2},
      {"[Provider]\n0;\n[Time]\n0;\n[Area]\n5 0;\n", 0},
      {"[Area]\n1 1;\n1 1;\n", 12},
      {"[Area]\nx;\n", 13},
      {"[Area]\n1 1;\n", 14},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string path = dir + "/s" + std::to_string(i++) + ".lcr";
    // Every source starts with a valid name, which makes the [Name] of the second case a repeated
    // section.
    if (c.source != nullptr) test::WriteFile(path, std::string("[Name]\nK;\n") + c.source);
    ToolRun run = Nbctl("lcr compile " + path);
    EXPECT_EQ(run.status, c.status) << path << ": " << run.out;
  }
  EXPECT_EQ(Nbctl("lcr").status, 2);
  EXPECT_EQ(Nbctl("lcr frobnicate x").status, 2);
}

}  // namespace
}  // namespace nb::lcr
