/*
 * Exercises the registry kept in text files, one for the current user and one for the machine. The
 * tests write through RegKey and HiveBatch, then check the result both through the same interface
 * and by parsing the file separately, so that a cached copy cannot hide a wrong file. The fixture
 * points both hive paths into a folder of the test and collects reports about damaged files. Later
 * tests cut, corrupt and lock the files or make writes fail, and expect the old content to survive
 * in the hive or in a file set aside.
 */
#include "nbcapi/platform/registry_hive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "nbcapi/platform/file_io.h"
#include "nbcapi/platform/hive_format.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

namespace fs = std::filesystem;
using testing::PrivateWorld;

// The result code is dropped: a file that cannot be read gives an empty string.
std::string Slurp(const std::string& path) {
  std::string s;
  ReadWholeFile(path, &s);
  return s;
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every test gets hive files of its own.
class HiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = PrivateWorld::Dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    user_ = dir_ + "/user/registry.reg";
    machine_ = dir_ + "/machine/registry.reg";
    // The paths are passed through the environment, which HivePath follows on later calls too, so
    // setting them here is enough to redirect the hives.
    setenv("NBCAPI_USER_HIVE", user_.c_str(), 1);
    setenv("NBCAPI_MACHINE_HIVE", machine_.c_str(), 1);
    SetHiveReporter([this](const std::string& line) { reports_.push_back(line); });
  }
  void TearDown() override {
    // Reporter, injected faults, denied writes and hive paths belong to the process and not to the
    // fixture. The reporter also holds a pointer to this fixture, so it must not outlive it.
    SetHiveReporter(nullptr);
    SetFileFaultForTesting(0, false);
    DenyWritesForTesting("");
    std::string world_user = PrivateWorld::Root() + "/config/registry.reg";
    setenv("NBCAPI_USER_HIVE", world_user.c_str(), 1);
    std::string world_machine = PrivateWorld::Root() + "/machine/registry.reg";
    setenv("NBCAPI_MACHINE_HIVE", world_machine.c_str(), 1);
  }

  // The per-user file parsed on its own, independent of the hive's cache.
  HiveKey ParsedUserFile() {
    // Parses the bytes on disk afresh. A parse error is recorded as a test failure with its
    // message, and whatever was parsed is returned.
    HiveKey root;
    std::string error;
    EXPECT_TRUE(ParseHive(Slurp(user_), "HKEY_CURRENT_USER", &root, &error)) << error;
    return root;
  }

  std::vector<std::string> FilesInUserDir() {
    // Lists everything in the folder, including the lock file and files set aside.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(user_).parent_path())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  std::string dir_, user_, machine_;
  std::vector<std::string> reports_;
};

struct ValueCase {
  const char* name;   // case name
  std::string key;
  std::string value_name;
  uint32_t type;
  std::string data;
  const char* line;  // expected line in the file, or null
};

std::string Bytes0To255() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

TEST_F(HiveTest, EveryValueFormRoundTripsThroughTheFile) {
  // The data shows which form a value takes in the file. A string is quoted only if it ends in its
  // zero and has no line break; otherwise its bytes are listed as hex(1). A dword has the plain
  // form only with exactly 4 bytes, stored low byte first: 78 56 34 12 reads dword:12345678.
  // Backslashes and quotes are escaped in names and in data. Where the last column is null, only
  // the round trip is checked.
  const std::vector<ValueCase> cases = {
      {"string", "Software\\Kemlo\\Ports", "COM1", kRegTypeSz, std::string("/dev/ttyS0\0", 11),
       "\"COM1\"=\"/dev/ttyS0\""},
      {"dword", "Software\\Kemlo\\Merak Quattro\\CtrlGeneral", "Port", kRegTypeDword,
       std::string("\x01\0\0\0", 4), "\"Port\"=dword:00000001"},
      {"dword high bits", "A", "D", kRegTypeDword, std::string("\x78\x56\x34\x12", 4),
       "\"D\"=dword:12345678"},
      {"binary", "Software\\Kemlo\\Merak Quattro\\CtrlGeneral", "CLIP", kRegTypeBinary,
       std::string("\x01\x01\x01\x01", 4), "\"CLIP\"=hex:01,01,01,01"},
      {"empty binary", "A", "E", kRegTypeBinary, "", "\"E\"=hex:"},
      {"every byte", "A", "All", kRegTypeBinary, Bytes0To255(), nullptr},
      {"quotes and backslashes", "A", "q\"u\\o", kRegTypeSz, std::string("C:\\x \"y\"\0", 9),
       "\"q\\\"u\\\\o\"=\"C:\\\\x \\\"y\\\"\""},
      {"newline in a string", "A", "nl", kRegTypeSz, std::string("a\nb\0", 4),
       "\"nl\"=hex(1):61,0a,62,00"},
      {"string without its zero", "A", "nz", kRegTypeSz, "ab", "\"nz\"=hex(1):61,62"},
      {"zero inside a string", "A", "z", kRegTypeSz, std::string("a\0b\0", 4), nullptr},
      {"empty string", "A", "es", kRegTypeSz, std::string("\0", 1), "\"es\"=\"\""},
      {"umlauts", "Software\\M\xC3\xBCller", "Gr\xC3\xBC\xC3\x9F""e", kRegTypeSz,
       std::string("\xC3\xA4\xC3\xB6\xC3\xBC\0", 7), nullptr},
      {"bracket in key and value", "Software\\a]b", "x]", kRegTypeSz, std::string("]\0", 2),
       nullptr},
      {"unnamed value", "A", "", kRegTypeSz, std::string("default\0", 8), "@=\"default\""},
      {"other type", "A", "multi", 7, std::string("a\0b\0\0", 5), "\"multi\"=hex(7):61,00,62,00,00"},
      {"odd dword size", "A", "d3", kRegTypeDword, "abc", "\"d3\"=hex(4):61,62,63"},
      {"bytes not UTF-8", "A", "raw", kRegTypeSz, std::string("\xE4\xFF\0", 3), nullptr},
  };
  // All values are written before the file is read, so that a later write which damaged an earlier
  // value would be noticed.
  for (const ValueCase& c : cases) {
    RegKey key;
    ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, c.key, &key)) << c.name;
    ASSERT_EQ(kRegOk, key.SetValue(c.value_name, c.type, c.data)) << c.name;
  }
  std::string text = Slurp(user_);
  HiveKey parsed = ParsedUserFile();
  for (const ValueCase& c : cases) {
    if (c.line != nullptr) {
      // The line breaks on both sides make the whole line match, not just a part of a longer one.
      EXPECT_NE(std::string::npos, text.find(std::string("\n") + c.line + "\n")) << c.name;
    }
    // Read back through the file's own parse and through the API.
    HiveKey* k = &parsed;
    std::string rest = c.key;
    size_t pos;
    // Goes down one level for each backslash: "Software\\Kemlo\\Ports" finds Software, then Kemlo,
    // and leaves Ports for the Find after the loop.
    while ((pos = rest.find('\\')) != std::string::npos) {
      k = k->Find(rest.substr(0, pos));
      ASSERT_NE(nullptr, k) << c.name;
      rest = rest.substr(pos + 1);
    }
    k = k->Find(rest);
    ASSERT_NE(nullptr, k) << c.name;
    // Values are stored under their folded name, while the entry itself keeps the spelling it was
    // created with.
    auto it = k->values.find(FoldName(c.value_name));
    ASSERT_NE(k->values.end(), it) << c.name;
    EXPECT_EQ(c.value_name, it->second.name) << c.name;
    EXPECT_EQ(c.type, it->second.type) << c.name;
    EXPECT_EQ(c.data, it->second.data) << c.name;

    RegKey key;
    ASSERT_EQ(kRegOk, RegKey::Open(HiveRoot::kCurrentUser, c.key, RegAccess::kRead, &key))
        << c.name;
    uint32_t type = 0;
    std::string data;
    ASSERT_EQ(kRegOk, key.QueryValue(c.value_name, &type, &data)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
    EXPECT_EQ(c.data, data) << c.name;
  }
  // Writing what was read gives the same text again.
  EXPECT_EQ(text, FormatHive(parsed, "HKEY_CURRENT_USER"));
}

TEST_F(HiveTest, NamesIgnoreCaseAndKeepIt) {
  RegKey key;
  ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, "Software\\Kemlo\\\xC3\x84rger", &key));
  ASSERT_EQ(kRegOk, key.SetString("MixedCase", "one"));
  RegKey other;
  // The last part differs in a letter outside ASCII, a capital and a small a with umlaut in UTF-8,
  // so folding has to cover more than A to Z.
  ASSERT_EQ(kRegOk, RegKey::Open(HiveRoot::kCurrentUser, "SOFTWARE\\kemlo\\\xC3\xA4RGER",
                                 RegAccess::kWrite, &other));
  std::string data;
  ASSERT_EQ(kRegOk, other.QueryValue("mixedcase", nullptr, &data));
  EXPECT_EQ(std::string("one\0", 4), data);
  // Writes to the existing value under another spelling. The data changes, but the name stays
  // "MixedCase" and no second value appears, as the enumeration below shows.
  ASSERT_EQ(kRegOk, other.SetString("MIXEDCASE", "two"));
  std::string name;
  ASSERT_EQ(kRegOk, key.EnumValue(0, &name));
  EXPECT_EQ("MixedCase", name);
  EXPECT_EQ(kRegNoMoreItems, key.EnumValue(1, &name));
  RegKey kemlo;
  ASSERT_EQ(kRegOk, RegKey::Open(HiveRoot::kCurrentUser, "software\\KEMLO", RegAccess::kRead,
                                 &kemlo));
  ASSERT_EQ(kRegOk, kemlo.EnumKey(0, &name));
  EXPECT_EQ("\xC3\x84rger", name);
  EXPECT_NE(std::string::npos, Slurp(user_).find("[HKEY_CURRENT_USER\\Software\\Kemlo\\\xC3\x84rger]"));
}

TEST_F(HiveTest, ResultCodes) {
  RegKey key;
  EXPECT_EQ(kRegNotFound, RegKey::Open(HiveRoot::kCurrentUser, "Missing", RegAccess::kRead, &key));
  EXPECT_FALSE(key.valid());
  ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, "Base\\Child\\Grandchild", &key));
  ASSERT_EQ(kRegOk, key.SetString("Text", "abc"));
  uint32_t size = 2;
  char buf[8] = {'x', 'x', 'x', 'x'};
  uint32_t type = 0;
  // The string takes 4 bytes with its zero and the buffer is said to hold 2. The call reports the
  // size needed and leaves the buffer alone.
  EXPECT_EQ(kRegMoreData, key.QueryValue("Text", &type, buf, &size));
  EXPECT_EQ(4u, size);
  EXPECT_EQ('x', buf[0]);
  size = 0;
  // A null buffer only asks for the size, so this is a success and not kRegMoreData.
  EXPECT_EQ(kRegOk, key.QueryValue("Text", &type, nullptr, &size));
  EXPECT_EQ(4u, size);
  size = sizeof buf;
  EXPECT_EQ(kRegOk, key.QueryValue("Text", &type, buf, &size));
  EXPECT_EQ(kRegTypeSz, type);
  EXPECT_EQ(std::string("abc\0", 4), std::string(buf, size));
  EXPECT_EQ(kRegNotFound, key.QueryValue("Nothing", &type, buf, &size));
  // Names with control characters are refused, for values and for keys alike.
  EXPECT_EQ(kRegInvalidParameter, key.SetString("bad\nname", "x"));
  EXPECT_EQ(kRegInvalidParameter, RegKey::Create(HiveRoot::kCurrentUser, "a\tb", &key));

  RegKey base;
  ASSERT_EQ(kRegOk, RegKey::Open(HiveRoot::kCurrentUser, "Base", RegAccess::kRead, &base));
  // The right to write belongs to the handle: this one was opened for reading, and the same key
  // opened for writing below accepts changes.
  EXPECT_EQ(kRegAccessDenied, base.SetString("x", "y"));
  EXPECT_EQ(kRegAccessDenied, base.DeleteTree("Child"));
  ASSERT_EQ(kRegOk, RegKey::Open(HiveRoot::kCurrentUser, "Base", RegAccess::kWrite, &base));
  EXPECT_EQ(kRegAccessDenied, base.DeleteKey("Child"));  // it has a subkey
  EXPECT_EQ(kRegOk, base.DeleteKey("Child\\Grandchild"));
  EXPECT_EQ(kRegNotFound, base.DeleteKey("Child\\Grandchild"));
  // This handle still refers to the Grandchild key just deleted. It reports that the key is gone,
  // which differs from the kRegNotFound given for a missing value.
  EXPECT_EQ(kRegKeyDeleted, key.QueryValue("Text", &type, buf, &size));
  ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, "Base\\Child\\X\\Y", &key));
  // Unlike DeleteKey, DeleteTree takes the subkeys along, and it too ignores case.
  EXPECT_EQ(kRegOk, base.DeleteTree("child"));
  EXPECT_EQ(kRegNotFound, RegKey::Open(HiveRoot::kCurrentUser, "Base\\Child", RegAccess::kRead, &key));
  std::string name;
  EXPECT_EQ(kRegNoMoreItems, base.EnumKey(0, &name));
  EXPECT_EQ(kRegNotFound, base.DeleteTree("child"));
  EXPECT_EQ(kRegNotFound, base.DeleteValue("none"));
}

TEST_F(HiveTest, MachineHiveThatMayNotBeWrittenRefusesWithAccessDenied) {
  fs::create_directories(fs::path(machine_).parent_path());
  Spit(machine_, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Kemlo\\Ports]\n\"COM2\"=\"/dev/x\"\n");
  // Denied only after the file has been put in place by the test itself.
  DenyWritesForTesting(fs::path(machine_).parent_path().string());
  RegKey key;
  // An open for writing is refused at once, not at the first write.
  EXPECT_EQ(kRegAccessDenied,
            RegKey::Open(HiveRoot::kLocalMachine, "Software\\Kemlo\\Ports", RegAccess::kWrite, &key));
  EXPECT_EQ(kRegAccessDenied, RegKey::Create(HiveRoot::kLocalMachine, "Software\\New", &key));
  ASSERT_EQ(kRegOk,
            RegKey::Open(HiveRoot::kLocalMachine, "Software\\Kemlo\\Ports", RegAccess::kRead, &key));
  std::string data;
  EXPECT_EQ(kRegOk, key.QueryValue("com2", nullptr, &data));
  EXPECT_EQ(std::string("/dev/x\0", 7), data);
  // A batch on it fails its writes but not its reads.
  HiveBatch batch(HiveRoot::kLocalMachine);
  EXPECT_EQ(kRegOk, key.QueryValue("COM2", nullptr, &data));
  // The batch could be begun and reads went on working inside it; the refusal comes out at Commit.
  EXPECT_EQ(kRegAccessDenied, batch.Commit());
}

TEST_F(HiveTest, HivePathsFollowTheEnvironment) {
  std::string saved[4];
  const char* names[4] = {"NBCAPI_USER_HIVE", "NBCAPI_MACHINE_HIVE", "XDG_CONFIG_HOME", "HOME"};
  for (int i = 0; i < 4; ++i) saved[i] = std::getenv(names[i]);
  // The cases run down the order of precedence: an explicit path wins, then the XDG folder, then
  // .config below HOME. A relative folder is passed over as if unset, and if none is left the user
  // path is empty. The machine path depends only on its own variable and otherwise has a fixed
  // place.
  struct Case {
    const char* name;
    const char* env[4];  // null: unset
    std::string user, machine;
  } cases[] = {
      {"explicit", {"/u/h.reg", "/m/h.reg", "/x", "/home/a"}, "/u/h.reg", "/m/h.reg"},
      {"XDG folder", {nullptr, nullptr, "/x", "/home/a"}, "/x/Kemlo/registry.reg",
       "/etc/Kemlo/registry.reg"},
      {"below HOME", {nullptr, nullptr, nullptr, "/home/a"}, "/home/a/.config/Kemlo/registry.reg",
       "/etc/Kemlo/registry.reg"},
      {"relative XDG folder", {nullptr, nullptr, "x", "/home/a"},
       "/home/a/.config/Kemlo/registry.reg", "/etc/Kemlo/registry.reg"},
      {"no absolute folder", {nullptr, nullptr, nullptr, "rel"}, "", "/etc/Kemlo/registry.reg"},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      if (c.env[i] != nullptr) {
        setenv(names[i], c.env[i], 1);
      } else {
        unsetenv(names[i]);
      }
    }
    EXPECT_EQ(c.user, HivePath(HiveRoot::kCurrentUser)) << c.name;
    EXPECT_EQ(c.machine, HivePath(HiveRoot::kLocalMachine)) << c.name;
  }
  // Without a per-user hive nothing is written anywhere.
  RegKey key;
  // With an empty user path a write is denied, while a read behaves as if the hive were empty.
  EXPECT_EQ(kRegAccessDenied, RegKey::Create(HiveRoot::kCurrentUser, "K", &key));
  EXPECT_EQ(kRegNotFound, RegKey::Open(HiveRoot::kCurrentUser, "K", RegAccess::kRead, &key));
  for (int i = 0; i < 4; ++i) setenv(names[i], saved[i].c_str(), 1);
}

TEST_F(HiveTest, UserHiveIsPrivateToItsUser) {
  RegKey key;
  ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, "K", &key));
  ASSERT_EQ(kRegOk, key.SetDword("D", 7));
  struct stat st;
  ASSERT_EQ(0, stat(user_.c_str(), &st));
  // The mask keeps the permission bits only; the owner may read and write, all others nothing.
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(HiveTest, ReadsTheFixturePortMapAndFilesChangedByOthers) {
  // Leaves the test's own empty hive for the one shared by the whole test world, which holds the
  // port map. TearDown sets this same path anyway.
  setenv("NBCAPI_USER_HIVE", (PrivateWorld::Root() + "/config/registry.reg").c_str(), 1);
  RegKey key;
  ASSERT_EQ(kRegOk, RegKey::Open(HiveRoot::kCurrentUser, "Software\\Kemlo\\Ports", RegAccess::kRead,
                                 &key));
  std::string data;
  ASSERT_EQ(kRegOk, key.QueryValue("COM3", nullptr, &data));
  EXPECT_EQ(PrivateWorld::DeadPortPath(3) + std::string(1, '\0'), data);
  // Rewrites the file without going through the open handle. The next query on that handle must
  // give the new content, so nothing read earlier may be served without noticing the change.
  PrivateWorld::MapComPorts({{3, "/some/where \"quoted\" \\ here"}});
  ASSERT_EQ(kRegOk, key.QueryValue("COM3", nullptr, &data));
  EXPECT_EQ(std::string("/some/where \"quoted\" \\ here") + std::string(1, '\0'), data);
  // Drops the COM3 mapping again, since the file is shared with other tests.
  PrivateWorld::MapComPorts({});
}

TEST_F(HiveTest, BatchWritesOnceAndShowsItsChangesAtOnce) {
  RegKey key;
  ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, "B", &key));
  ASSERT_EQ(kRegOk, key.SetDword("before", 1));
  std::string before = Slurp(user_);
  {
    HiveBatch batch(HiveRoot::kCurrentUser);
    for (uint32_t i = 0; i < 50; ++i) ASSERT_EQ(kRegOk, key.SetDword("v" + std::to_string(i), i));
    std::string data;
    EXPECT_EQ(kRegOk, key.QueryValue("v49", nullptr, &data));
    // Within the batch the changes can be read through the key, but the file keeps its old bytes
    // until Commit.
    EXPECT_EQ(before, Slurp(user_));
    EXPECT_EQ(kRegOk, batch.Commit());
  }
  HiveKey parsed = ParsedUserFile();
  ASSERT_NE(nullptr, parsed.Find("B"));
  // The 50 values of the batch and the one written before it.
  EXPECT_EQ(51u, parsed.Find("B")->values.size());
}

TEST_F(HiveTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kEach = 1000;
  RegKey key;
  ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, "Shared", &key));
  // Both processes go on with the key handle opened before the fork. Each write is a read, change
  // and replace of one shared file, so without locking between processes one side would overwrite
  // values of the other.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  const char* who = child == 0 ? "child" : "parent";
  bool ok = true;
  for (int i = 0; i < kEach; ++i) {
    // After the first failure the remaining writes are skipped, and ok stays false for the check
    // at the end.
    ok = ok && key.SetDword(std::string(who) + std::to_string(i), static_cast<uint32_t>(i)) == kRegOk;
  }
  // The child leaves here without returning into the test framework; only the parent makes the
  // checks below.
  if (child == 0) _exit(ok ? 0 : 1);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_TRUE(ok);
  HiveKey parsed = ParsedUserFile();
  HiveKey* shared = parsed.Find("Shared");
  ASSERT_NE(nullptr, shared);
  EXPECT_EQ(2u * kEach, shared->values.size());
  for (const char* w : {"child", "parent"}) {
    for (int i = 0; i < kEach; ++i) {
      auto it = shared->values.find(std::string(w) + std::to_string(i));
      ASSERT_NE(shared->values.end(), it) << w << i;
      // Only the lowest byte of each number is compared: for i = 300 that is 44.
      EXPECT_EQ(static_cast<unsigned char>(i & 0xFF), static_cast<unsigned char>(it->second.data[0]));
    }
  }
}

// A hive truncated anywhere either loads what its complete lines said, or is
// reported and kept aside with its bytes.
TEST_F(HiveTest, TruncatedHiveLoadsOrIsReported) {
  RegKey key;
  ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, "Software\\Kemlo\\Merak Quattro\\General", &key));
  ASSERT_EQ(kRegOk, key.SetString("Name", "Kemlo \"Test\""));
  ASSERT_EQ(kRegOk, key.SetDword("Flags", 0x0010002E));
  // The line break inside forces the hex form, so the file also contains a list of bytes that can
  // be cut in the middle.
  ASSERT_EQ(kRegOk, key.SetValue("WindowRect", kRegTypeSz, std::string("1,\n2\0", 5)));
  ASSERT_EQ(kRegOk, key.SetValue("CLIP", kRegTypeBinary, "\x01\x00\x01\x01"));
  const std::string full = Slurp(user_);
  HiveKey original = ParsedUserFile();
  const HiveKey* general = original.Find("Software")->Find("Kemlo")->Find("Merak Quattro")->Find("General");

  for (size_t len = 0; len <= full.size(); ++len) {
    const std::string cut = full.substr(0, len);
    // Removes what the previous round left, including a file set aside, so that the search below
    // cannot find an old one.
    for (const std::string& f : FilesInUserDir()) fs::remove(fs::path(user_).parent_path() / f);
    Spit(user_, cut);
    reports_.clear();
    RegKey root;
    // Opening the root loads the file. It must succeed even for a damaged one, because the damaged
    // file is then moved aside and an empty hive takes its place.
    ASSERT_EQ(kRegOk, RegKey::Open(HiveRoot::kCurrentUser, "", RegAccess::kRead, &root)) << len;
    RegKey gen;
    long rc = RegKey::Open(HiveRoot::kCurrentUser, "Software\\Kemlo\\Merak Quattro\\General",
                           RegAccess::kRead, &gen);
    // True when the cut falls at the end of a line or leaves nothing at all. Such a cut may lose
    // lines but must not be reported as damage.
    bool whole_lines = len == 0 || cut.back() == '\n';
    if (reports_.empty()) {
      EXPECT_EQ(cut, Slurp(user_)) << len;
      // The cut came before this key's own line, so there are no values to compare.
      if (rc != kRegOk) continue;
      for (uint32_t i = 0;; ++i) {
        std::string name, data;
        if (gen.EnumValue(i, &name) != kRegOk) break;
        uint32_t type;
        ASSERT_EQ(kRegOk, gen.QueryValue(name, &type, &data));
        auto it = general->values.find(FoldName(name));
        ASSERT_NE(general->values.end(), it) << len << " " << name;
        EXPECT_EQ(it->second.type, type);
        // Only a hex list can be cut into a shorter valid one.
        if (data != it->second.data) {
          // WindowRect is stored as 31,2c,0a,32,00. Cut after 2c, the list is still valid and
          // loads as "1,", which differs from the original but is its beginning.
          EXPECT_FALSE(whole_lines) << len;
          EXPECT_EQ(0u, it->second.data.rfind(data, 0)) << len << " " << name;
        }
      }
    } else {
      EXPECT_FALSE(whole_lines) << len;
      ASSERT_EQ(1u, reports_.size()) << len;
      EXPECT_NE(std::string::npos, reports_[0].find(user_)) << len;
      // The damaged file is kept with its bytes, the hive begins again.
      bool kept = false;
      for (const std::string& f : FilesInUserDir()) {
        if (f.find("registry.reg.bad-") == 0) kept = Slurp(fs::path(user_).parent_path() / f) == cut;
      }
      EXPECT_TRUE(kept) << len;
      // The hive has begun again empty, so even a key whose line was complete is gone from it.
      EXPECT_EQ(kRegNotFound, rc) << len;
    }
  }
}

TEST_F(HiveTest, UnparseableHiveIsKeptAsideNeverOverwritten) {
  fs::create_directories(fs::path(user_).parent_path());
  // The value line is the fourth, counting the empty one, and "xyz" is not a hexadecimal number;
  // the report must name that line.
  const std::string garbage = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"a\"=dword:xyz\n";
  Spit(user_, garbage);
  RegKey key;
  // The first access loads the file, finds it unreadable and sets it aside. The key is then
  // created in a new hive.
  ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, "K", &key));
  ASSERT_EQ(kRegOk, key.SetDword("a", 5));
  ASSERT_EQ(1u, reports_.size());
  EXPECT_NE(std::string::npos, reports_[0].find("line 4")) << reports_[0];
  int kept = 0;
  for (const std::string& f : FilesInUserDir()) {
    if (f.find("registry.reg.bad-") == 0) {
      ++kept;
      EXPECT_EQ(garbage, Slurp(fs::path(user_).parent_path() / f));
    }
  }
  EXPECT_EQ(1, kept);
  // Only the value just written is there; nothing of the damaged file has been carried over.
  EXPECT_EQ(1u, ParsedUserFile().Find("K")->values.size());

  // Where it cannot be moved aside it stays, and every operation says so.
  fs::create_directories(fs::path(machine_).parent_path());
  Spit(machine_, garbage);
  // Denying writes to the folder also keeps the damaged file from being renamed.
  DenyWritesForTesting(fs::path(machine_).parent_path().string());
  reports_.clear();
  EXPECT_EQ(kRegBadDb, RegKey::Open(HiveRoot::kLocalMachine, "K", RegAccess::kRead, &key));
  EXPECT_EQ(kRegBadDb, RegKey::Open(HiveRoot::kLocalMachine, "K", RegAccess::kRead, &key));
  // Both opens fail, but the same damaged file is reported only once.
  EXPECT_EQ(1u, reports_.size());
  EXPECT_EQ(garbage, Slurp(machine_));
}

// Fails the n-th file-system change of a write for n = 1, 2, ... until a write
// passes without a fault: the file always holds the old or the new hive, and
// no temporary file is left behind.
TEST_F(HiveTest, FaultSweepLeavesTheOldOrTheNewFile) {
  RegKey key;
  ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, "F", &key));
  ASSERT_EQ(kRegOk, key.SetString("old", "value"));
  for (bool persistent : {false, true}) {
    for (int n = 1;; ++n) {
      const std::string before = Slurp(user_);
      // Arms the fault for the n-th change only after the old content has been read. One pass of
      // the outer loop runs with the persistent flag off and one with it on.
      SetFileFaultForTesting(n, persistent);
      long rc;
      {
        HiveBatch batch(HiveRoot::kCurrentUser);
        // The results of the two writes are not looked at here; within a batch it is Commit that
        // writes the file and reports the failure.
        key.SetString("new" + std::to_string(n), std::string(100000, 'x'));
        key.SetDword("count", static_cast<uint32_t>(n));
        rc = batch.Commit();
      }
      int faults = FileFaultsInjectedForTesting();
      // Switched off before the file is read and checked, so that no fault is left armed for the
      // rest of the round.
      SetFileFaultForTesting(0, false);
      const std::string after = Slurp(user_);
      HiveKey parsed = ParsedUserFile();
      ASSERT_NE(nullptr, parsed.Find("F"));
      // No fault was reached, so n is larger than the number of changes this write makes. The
      // write must have succeeded, and the sweep for this mode is complete.
      if (faults == 0) {
        EXPECT_EQ(kRegOk, rc);
        EXPECT_NE(parsed.Find("F")->values.end(), parsed.Find("F")->values.find("new" + std::to_string(n)));
        break;
      }
      EXPECT_EQ(kRegIoFailed, rc) << n;
      // Each failed round must leave the file byte for byte as it was.
      EXPECT_EQ(before, after) << n;
      EXPECT_EQ(2u, FilesInUserDir().size()) << n;  // the hive and its lock file
      // Stops a sweep that would otherwise go on forever if every round kept hitting a fault.
      ASSERT_LT(n, 100);
    }
  }
}

}  // namespace
}  // namespace nb
