// nbctl settings dump / defaults as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "nbcapi/common/json.h"
#include "tests/config/settings_file_builder.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

// The outcome of one nbctl run. A status of -1 means that it could not be started or did not end
// with an ordinary exit.
struct ToolRun {
  int status;
  std::string out, err;
};

// Runs the tool through the shell, which splits args into words at blanks. popen delivers only
// standard output, so standard error goes to a file in dir, which must exist and is overwritten by
// the next run.
ToolRun Nbctl(const std::string& args, const std::string& dir) {
  std::string err_file = dir + "/stderr.txt";
  std::string command = std::string(NBCTL_PATH) + " " + args + " 2>" + err_file;
  ToolRun run{-1, "", ""};
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
  // Waits for the command to end, so the error file is complete before it is read below.
  int status = pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err_file);
  // With NUL as the delimiter, getline takes the whole text with its newlines instead of just the
  // first line.
  std::getline(in, run.err, '\0');
  return run;
}

TEST(SettingsVerbTest, DumpPrintsEveryRecordAsJson) {
  const std::string dir = testing::PrivateWorld::Dir("settings_verb_dump");
  test::FileContent c;
  // A zero-filled block with three texts put in: the area at offset 0, the first cell at 3 and the
  // name at 195. The zeros left between them end the texts, which is why cells[1] is expected to
  // be empty.
  c.provider_block[3] = std::string(226, '\0');
  c.provider_block[3].replace(0, 1, "7");
  c.provider_block[3].replace(3, 2, "12");
  c.provider_block[3].replace(195, 9, "Anbieter\xE4");
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the tool opens it.
  std::ofstream(dir + "/v8.nbd", std::ios::binary) << test::BuildSettingsFile(8, c);
  ToolRun run = Nbctl("settings dump " + dir + "/v8.nbd", dir);
  ASSERT_EQ(0, run.status) << run.err;
  Json j;
  std::string error;
  ASSERT_TRUE(Json::Parse(run.out, &j, &error)) << error << run.out;
  EXPECT_EQ(8, j["SettingsFormatVersion"].AsInt());
  EXPECT_EQ("Firma M\xC3\xBC" "ller", j["General"]["Company"].AsString());
  // C2 81 and C2 9D are UTF-8 for U+0081 and U+009D, codes that Windows-1252 leaves unassigned;
  // they must come through and not be dropped. The literal is split because "\x9D0" would be read
  // as a single escape.
  EXPECT_EQ("F\xC2\x81\xC2\x9D" "0", j["General"]["FurtherTexts"][0].AsString());
  EXPECT_EQ("41", j["General"]["CountryCode"].AsString());
  EXPECT_EQ("721", j["MSN"]["MsnTable"][2][1].AsString());
  EXPECT_EQ("P19", j["MSN"]["FurtherTexts"][19].AsString());
  const Json& block = j["Provider"]["Blocks"][3];
  EXPECT_EQ("7", block["area"].AsString());
  EXPECT_EQ("12", block["cells"][0].AsString());
  EXPECT_EQ("", block["cells"][1].AsString());
  EXPECT_EQ("Anbieter\xC3\xA4", block["name"].AsString());
  EXPECT_EQ(13, j["Provider"]["Words"][3].AsInt());
  EXPECT_EQ("F\xC2\x81\xC2\x9D" "4", j["Provider"]["List4"][0].AsString());
  EXPECT_EQ(189, j["Provider"]["Table"][63].AsInt());
  EXPECT_DOUBLE_EQ(0.25, j["Charges"]["ChargeUnit"].AsDouble());
  EXPECT_EQ("/x/a.lcr", j["Files"]["LcrFile"].AsString());
  EXPECT_EQ("name9", j["Restrictions"]["Zones"][9]["PrefixNames"][0].AsString());
  EXPECT_EQ("M7", j["Diversion"]["MRUDivertNumber"][7].AsString());
  EXPECT_EQ(0x2003, j["CtrlMisc"]["CIPValue"][3].AsInt());
  EXPECT_EQ("VD", j["Version"]["VersionDate"].AsString());
}

TEST(SettingsVerbTest, DefaultsWritesAFileThatDumpReads) {
  const std::string dir = testing::PrivateWorld::Dir("settings_verb_defaults");
  ToolRun made = Nbctl("settings defaults " + dir + "/d.nbd", dir);
  ASSERT_EQ(0, made.status) << made.err;
  std::string head(4, '\0');
  std::ifstream(dir + "/d.nbd", std::ios::binary).read(&head[0], 4);
  // The file begins with its format version, 8, as four bytes with the lowest first.
  EXPECT_EQ(std::string("\x08\x00\x00\x00", 4), head);
  ToolRun run = Nbctl("settings dump " + dir + "/d.nbd", dir);
  ASSERT_EQ(0, run.status) << run.err;
  Json j;
  std::string error;
  ASSERT_TRUE(Json::Parse(run.out, &j, &error)) << error;
  EXPECT_EQ(0x0010002E, j["General"]["Flags"].AsInt());
  // Here the defaults arrive untouched. After LeseRegistry on an empty hive, RingSignalType and
  // DivertType are 0 instead, because that read replaces them from its buffers.
  EXPECT_EQ(1, j["CtrlMisc"]["RingSignalType"][2].AsInt());
  EXPECT_EQ(255, j["Diversion"]["DivertType"][0].AsInt());
  // The value is held as a float, and 0.06f is not exactly the double 0.06.
  EXPECT_NEAR(0.06, j["Charges"]["ChargeUnit"].AsDouble(), 1e-7);
  EXPECT_EQ("9", j["Provider"]["Blocks"][9]["area"].AsString());
  EXPECT_EQ("0", j["Provider"]["Blocks"][9]["cells"][47].AsString());
}

TEST(SettingsVerbTest, BadInputIsAOneLineErrorWithStatusTwo) {
  const std::string dir = testing::PrivateWorld::Dir("settings_verb_bad");
  test::FileContent c;
  std::string file = test::BuildSettingsFile(8, c);
  // Half of a valid file, so the start is readable and the data runs out part way.
  std::ofstream(dir + "/cut.nbd", std::ios::binary) << file.substr(0, file.size() / 2);
  struct Case {
    const char* name;
    std::string args;
  } cases[] = {
      {"truncated", "settings dump " + dir + "/cut.nbd"},
      {"missing", "settings dump " + dir + "/none.nbd"},
      {"no file named", "settings dump"},
      {"unknown word", "settings frobnicate x"},
  };
  for (const Case& k : cases) {
    ToolRun run = Nbctl(k.args, dir);
    EXPECT_EQ(2, run.status) << k.name;
    EXPECT_TRUE(run.out.empty()) << k.name;
    // Must stop the test here: for an empty text, size() - 1 wraps round to npos, which is also
    // what find returns, and the next check would pass.
    ASSERT_FALSE(run.err.empty()) << k.name;
    // The first newline is the last character, so the message is exactly one line.
    EXPECT_EQ(run.err.size() - 1, run.err.find('\n')) << k.name << ": " << run.err;
  }
  // A file that cannot be written gives status 1, distinct from the 2 for bad input or usage.
  EXPECT_EQ(1, Nbctl("settings defaults " + dir + "/no/such/dir/x.nbd", dir).status);
}

}  // namespace
}  // namespace nb
