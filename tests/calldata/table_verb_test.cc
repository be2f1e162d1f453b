// nbctl table list / check on tables the lists wrote, and on bad files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "nbcapi/calldata/incoming_call_list.h"
#include "nbcapi/platform/dbase_format.h"
#include "tests/calldata/table_test_util.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

// The status is the exit code, or -1 if the command did not end by itself, for example through a
// signal.
struct VerbRun {
  int status;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the tool through the shell with its two output streams in separate files. Every call
// overwrites them, so they are read before returning. The arguments are passed on unquoted, so a
// path in them must not contain blanks.
VerbRun Nbctl(const std::string& args) {
  std::string dir = testing::PrivateWorld::Dir("nbctl_out");
  std::string cmd = std::string(NBCTL_PATH) + " " + args + " >" + dir + "/out 2>" + dir + "/err";
  int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, testing::ReadBytes(dir + "/out"),
          testing::ReadBytes(dir + "/err")};
}

// Builds a table with a May call, a June call and a deleted third one. The May number holds a
// comma and quotation marks to put the CSV quoting to work.
std::string MakeCalls() {
  std::string path = testing::PrivateWorld::Dir("verb") + "/Anrufe.dbf";
  // The tests share this folder, so an earlier table and its index are removed together; otherwise
  // the new calls would be appended to the old ones.
  std::remove(path.c_str());
  std::remove(testing::IndexOf(path).c_str());
  CIncomingCallList list;
  EXPECT_TRUE(list.Open(path));
  CIncomingCall c;
  c.time = {2004, 5, 2, 10, 0, 0};
  c.number = "Mai, \"zwei\"";
  EXPECT_TRUE(list.Add(c));
  c.time = {2004, 6, 1, 10, 0, 0};
  c.number = "Jüni";
  c.slot = 2;
  c.entg = true;
  EXPECT_TRUE(list.Add(c));
  c.time = {2004, 7, 1, 10, 0, 0};
  c.number = "gone";
  EXPECT_TRUE(list.Add(c));
  EXPECT_TRUE(list.Delete(3));
  return path;
}

// The index key is the date as text, day first, so "01/06/2004" sorts before "02/05/2004" and June
// is listed ahead of May, although May was added first. Quotation marks inside a quoted value are
// doubled.
TEST(TableVerbTest, ListsLiveRecordsInIndexOrderAsCsv) {
  std::string path = MakeCalls();
  VerbRun r = Nbctl("table list " + path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "DATUM,SLOT,NUMMER,ENTG\n"
            "01/06/2004 10/00/00,2,Jüni,1\n"
            "02/05/2004 10/00/00,0,\"Mai, \"\"zwei\"\"\",0\n");
}

TEST(TableVerbTest, ChecksHeaderColumnsAndIndex) {
  std::string path = MakeCalls();
  VerbRun r = Nbctl("table check " + path);
  EXPECT_EQ(r.status, 0) << r.err;
  // No deleted record is left, since the deletion in MakeCalls also packed the table.
  EXPECT_NE(r.out.find("records: 2 (0 deleted)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("version: 0x03, language: 0x02 (code page 850)"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  DATUM      C  19 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  ENTG       N   1 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok, tag T_DATUM, key DATUM, 2 keys"), std::string::npos) << r.out;
  // A damaged page is found by the full check and reported.
  std::string mdx = testing::IndexOf(path);
  std::string b = testing::ReadBytes(mdx);
  // Flips one bit just past the index header. The table file itself stays intact, which is why
  // listing can still succeed below.
  b[dbase::kIdxHeaderSize + 5] ^= 1;
  testing::WriteBytes(mdx, b);
  r = Nbctl("table check " + path);
  // Status 1 stands for a table that was read and found damaged, as opposed to 2 for input that
  // cannot be used at all.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("invalid"), std::string::npos) << r.out;
  // Listing still works, in file order, and says so.
  r = Nbctl("table list " + path);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("file order"), std::string::npos) << r.err;
  // These are the first two characters after the heading line. In file order that is the May call,
  // "02/05/2004"; index order would give "01".
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1, 2), "02");
  EXPECT_EQ(testing::ReadBytes(mdx), b) << "the tools only read";
}

// Standard output must stay empty, so a script reading the CSV does not take an error text for
// data.
TEST(TableVerbTest, BadInputGetsOneLineAndStatusTwo) {
  std::string dir = testing::PrivateWorld::Dir("verb_bad");
  testing::WriteBytes(dir + "/text.dbf", "this is not a table\n");
  testing::WriteBytes(dir + "/empty.dbf", "");
  struct Case {
    const char* name;
    std::string args;
  } cases[] = {
      {"text file", "table list " + dir + "/text.dbf"},
      {"empty file", "table check " + dir + "/empty.dbf"},
      {"missing file", "table list " + dir + "/none.dbf"},
      {"a folder", "table check " + dir},
      {"no file", "table list"},
      {"unknown word", "table show " + dir + "/text.dbf"},
  };
  for (const Case& c : cases) {
    VerbRun r = Nbctl(c.args);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
  }
}

}  // namespace
}  // namespace nb
